#pragma once
// Figures of the thermal conductivity in the archive table: for each material
// and for the whole table (the statistics window, the command line), and for
// the rows the status line looks at. Rows whose value is no number are
// counted apart and named by their record numbers, never folded into a
// figure.

#include "platform/GridData.h"
#include "tables/ArchiveMeasurements.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <vector>

class TextCollator;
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
    // The meter's number of the material (as its records keep it, from 0)
    // where another material of the same name is listed beside it; -1 otherwise.
    int MaterialIndex = -1;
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
    std::vector<MaterialStatistics> Materials; // by name in the user's text order, one name by number
    MaterialStatistics Overall;                // every row of the table
};

// How measurements are grouped by material: by the name the table shows.
// Materials of one name are told apart by the meter's numbers where every
// measurement of that name knows its number (a read; the journal's rows of
// reads) and the numbers differ, so two materials a meter names alike stay
// two. A name some measurement of which has no number (a file's texts) is
// one material, as the table shows it.
class MaterialGrouping {
public:
    MaterialGrouping() = default;
    explicit MaterialGrouping(const std::vector<Measurement>& measurements);
    // The number that tells the measurement's material apart from another of
    // its name; -1 when its name is one material.
    int DistinctIndex(const Measurement& measurement) const;

private:
    QSet<QString> told_; // the names whose materials are told apart by number
};

// The order materials are listed in: by name in the user's text order,
// materials of one name by their numbers.
bool ListedBefore(const TextCollator& collator, const QString& a, int aIndex, const QString& b, int bIndex);

// Every measurement, grouped by material (MaterialGrouping).
ArchiveStatistics ComputeArchiveStatistics(const std::vector<Measurement>& measurements);
// Every row of the table that holds a measurement, read in whatever forms
// the desktop that wrote it used (tables/MeasurementReading.h), as tlm-cli
// takes a file.
ArchiveStatistics ComputeArchiveStatistics(const GridData& table);

// The same figures gathered one measurement at a time, for a walk that takes
// more from each (the chart's points): a full archive is walked once.
class StatisticsGatherer {
public:
    // Grouped by name alone.
    StatisticsGatherer();
    // Grouped as the grouping says; it must outlive the gatherer.
    explicit StatisticsGatherer(const MaterialGrouping& grouping);
    ~StatisticsGatherer();
    StatisticsGatherer(const StatisticsGatherer&) = delete;
    StatisticsGatherer& operator=(const StatisticsGatherer&) = delete;

    // A value that is a number; no moment when its date or time cannot be
    // read. materialIndex tells apart materials of one name (-1: none).
    void AddNumber(const QString& material, double value, const MeasurementMoment* moment, int materialIndex = -1);
    void AddOther(const QString& material, ValueReading reading, const QString& recordNumber, int materialIndex = -1);
    // A measurement: its value a number or counted apart.
    void Add(const Measurement& measurement, const MeasurementMoment* moment);
    ArchiveStatistics Result() const;

private:
    struct Groups;
    std::unique_ptr<Groups> groups_;
    const MaterialGrouping* grouping_ = nullptr;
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

// The measurements the rows of the span show (tables/Archive.h: by their row
// tags, whatever sort has put them there), in table order.
std::vector<Measurement> MeasurementsOfRows(const std::vector<Measurement>& measurements, const GridData& table,
                                            const RowSpan& rows);

// Value figures of the measurements the rows of the span show.
ValueFigures SummarizeValues(const std::vector<Measurement>& measurements, const GridData& table, const RowSpan& rows);
