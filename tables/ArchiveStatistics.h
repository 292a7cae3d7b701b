#pragma once
// Figures of the thermal conductivity in the archive table: for each material
// and for the whole table (the statistics window, the command line), and for
// the rows the status line looks at. Rows whose value is no number are
// counted apart and named by their record numbers, never folded into a
// figure.

#include "platform/GridData.h"
#include "tables/ArchiveMeasurements.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <vector>

struct Measurement;

inline constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();

// Value figures of some rows. A figure that the rows do not give (no number
// among them) is kNoFigure.
struct ValueFigures {
    int Count = 0;          // rows whose value is a number
    int NotANumberRows = 0; // value "NAN" (or an infinity)
    int UnreadableRows = 0; // value no number in the regional format
    double Mean = kNoFigure;
    double Minimum = kNoFigure;
    double Maximum = kNoFigure;
};

struct MaterialStatistics {
    QString Material; // the material cell's text; empty for the whole table
    ValueFigures Values;
    // Sample standard deviation (n - 1); from two numbers on.
    double StandardDeviation = kNoFigure;
    // Standard deviation over the mean, in per cent; not when the mean is 0.
    double VariationPercent = kNoFigure;
    // The earliest and latest moment among the rows whose value is a number
    // and whose date and time can be read; invalid when there is none.
    QDateTime First;
    QDateTime Last;
    // Record-number texts of the rows counted apart, in table order; rows
    // whose number reads "NAN" too are counted but not named.
    QStringList NotANumberRecords;
    QStringList UnreadableRecords;
};

struct ArchiveStatistics {
    std::vector<MaterialStatistics> Materials; // by name in the user's text order
    MaterialStatistics Overall;                // every row of the table
};

// Every measurement, grouped by the material as the table shows it.
ArchiveStatistics ComputeArchiveStatistics(const std::vector<Measurement>& measurements);
// Every row of the table that holds a measurement, read in whatever forms
// the desktop that wrote it used (tables/MeasurementReading.h).
ArchiveStatistics ComputeArchiveStatistics(const GridData& table);

// The same figures gathered one row at a time, for a walk over the table that
// takes more from each row (the chart's points): a full archive is read once.
class StatisticsGatherer {
public:
    StatisticsGatherer();
    ~StatisticsGatherer();
    StatisticsGatherer(const StatisticsGatherer&) = delete;
    StatisticsGatherer& operator=(const StatisticsGatherer&) = delete;

    // A row whose value is a number; no moment when its date or time cannot be read.
    void AddNumber(const QString& material, double value, const MeasurementMoment* moment);
    void AddOther(const QString& material, ValueReading reading, const QString& recordNumber);
    // A measurement: its value a number or counted apart.
    void Add(const Measurement& measurement, const MeasurementMoment* moment);
    ArchiveStatistics Result() const;

private:
    struct Groups;
    std::unique_ptr<Groups> groups_;
};

// Rows First to Last, both included.
struct RowSpan {
    int First = 0;
    int Last = -1;
    bool Selected = false; // the user's selection, not the whole table
};

// The rows the status line covers: those of the selection, or every record
// row when the selection is a single cell (the grid always has one selected
// cell, as Ctrl+C treats it too).
RowSpan StatusRows(const GridData& table);

// Value figures of the rows of the span that hold a measurement.
ValueFigures SummarizeValues(const GridData& table, const RowSpan& rows);
