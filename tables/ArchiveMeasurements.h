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
    Number,     // a number, written with either decimal separator
    NotANumber, // "NAN", or the infinities the table writes for a stored value that is no finite number
    Unreadable, // any other text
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

// The moments of measurements on the local time axis. Reads date cells in
// every form in use (tables/MeasurementReading.h: the desktop's order where
// day and month could stand either way) and time cells as "hh:mm:ss". A
// measuring day has many rows, so each day is placed on the axis once. A
// two-digit year is taken in this century: the meter keeps years from 2000 on.
class MomentReader {
public:
    MomentReader();
    // False when either cell is no date or time ("NAN", empty, another form).
    bool Read(const QString& dateText, const QString& timeText, MeasurementMoment& moment);
    // False when the date or the time is invalid.
    bool Place(const QDate& date, const QTime& time, MeasurementMoment& moment);

private:
    std::int64_t LocalMidnightMSecs(const QDate& date);

    QTimeZone zone_;
    std::unordered_map<std::int64_t, std::int64_t> midnights_; // by Julian day
    std::int64_t lastDay_ = 0;
    std::int64_t lastMidnight_ = 0;
    bool haveLast_ = false;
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
