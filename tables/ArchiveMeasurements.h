#pragma once
// What the statistics and the chart read from a row of the archive table: its
// material, its value as a number and the moment it was measured. The layout
// is the table's own, as the sort takes it: five columns are the new meter's
// (value in column 2), any other count the old meter's (value in column 3),
// so a table opened from a project file is read as it stands.

#include "platform/GridData.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <cstdint>
#include <unordered_map>

// Where the fields of a record stand in the table's layout.
struct ArchiveColumns {
    int Number = 0;
    int Material = 1;
    int Value = 3;
    int Date = 4;
    int Time = 5;
};
ArchiveColumns ArchiveColumnsOf(const GridData& table);

// Row 0 is the header row; the records follow it.
inline constexpr int kFirstRecordRow = 1;

// A row holds a measurement when its record-number cell is filled; the blank
// rows of a fresh table or an empty archive do not.
bool HoldsMeasurement(const GridData& table, int row);

enum class ValueReading {
    Number,     // a number with the regional decimal separator
    NotANumber, // "NAN", or the infinities the table writes for a stored value that is no finite number
    Unreadable, // any other text, such as a value written under the other decimal separator
};
ValueReading ReadValue(const QString& text, double& value);

// When a measurement was taken, as its date and time cells say.
struct MeasurementMoment {
    QDate Date;
    QTime Time;
    // Local time, as the chart's date axis shows it.
    std::int64_t MSecsSinceEpoch = 0;

    bool operator<(const MeasurementMoment& other) const
    {
        return Date != other.Date ? Date < other.Date : Time < other.Time;
    }
};

// Reads date cells in the short date format in force when it was made and time
// cells as "hh:mm:ss". A measuring day has many rows, so each date text is
// parsed once. A two-digit year is taken in this century: the meter keeps
// years from 2000 on.
class MomentReader {
public:
    MomentReader();
    // False when either cell is no date or time ("NAN", empty, another format).
    bool Read(const QString& dateText, const QString& timeText, MeasurementMoment& moment);

private:
    struct Day {
        QDate Date;
        std::int64_t LocalMidnightMSecs = 0; // since the epoch; invalid Date: not a date
    };
    const Day& DayOf(const QString& text);
    const Day& DayFor(const QString& text);

    QTimeZone zone_;
    QString format_;
    bool twoDigitYear_;
    // Days stay where they are in a node-based map, so the last one can be kept.
    std::unordered_map<QString, Day> days_;
    QString lastText_;
    const Day* lastDay_ = nullptr;
};

// Numbers the distinct texts of a column (the materials) in the order they
// first come. A material's measurements come in runs, so the text of the row
// before is tried first.
class TextIndex {
public:
    // The text's number; `added` tells whether it was seen first now.
    int IndexOf(const QString& text, bool& added);

private:
    QHash<QString, int> indexes_;
    QString lastText_;
    int lastIndex_ = -1;
};
