/*
 * Gathers figures over archive measurements, for each material and for all of them together:
 * count, extremes, mean, standard deviation, coefficient of variation, first and last moment, and
 * the record numbers whose value is no number or unreadable. StatisticsGatherer hands each
 * measurement both to its material's accumulator and to an overall one. MaterialGroups picks that
 * accumulator by name alone, or by name and number when MaterialGrouping, built over the whole set
 * beforehand, has found that one name carries several numbers. Results are listed in the collation
 * order of the names. StatusRows and SummarizeValues give the figures for the selected rows of a
 * table.
 */
#include "tables/ArchiveStatistics.h"

#include "platform/Locale.h"
#include "tables/Archive.h"
#include "tables/ArchiveTable.h"
#include "tables/Measurement.h"
#include "tables/MeasurementReading.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Mean and spread of any finite values, from the smallest subnormal to the
// largest double: the values are kept and brought near 1 by a power of two
// before they are summed, so no sum overflows and no square underflows, and
// the answer is finite whenever it is within the range of a double. The sum
// is compensated (Neumaier) and the spread is taken around the mean with its
// rounding corrected, so close values keep their digits.
class ValueAccumulator {
public:
    // Every value is kept because Scaled needs all of them, first to pick its power of two and
    // then to take the spread around the mean; the first value sets both extremes.
    void AddNumber(double value)
    {
        ++figures_.Count;
        values_.push_back(value);
        if (figures_.Count == 1) {
            figures_.Minimum = figures_.Maximum = value;
            return;
        }
        figures_.Minimum = std::min(figures_.Minimum, value);
        figures_.Maximum = std::max(figures_.Maximum, value);
    }

    // These rows only raise NotANumberRows or UnreadableRows; the count, the extremes and the mean
    // never see them.
    void AddOther(ValueReading reading)
    {
        if (reading == ValueReading::NotANumber)
            ++figures_.NotANumberRows;
        else
            ++figures_.UnreadableRows;
    }

    ValueFigures Figures() const
    {
        ValueFigures figures = figures_;
        // With no numbers the mean keeps ValueFigures' own default.
        if (figures.Count > 0) {
            const ScaledFigures scaled = Scaled();
            figures.Mean = scaled.Unscaled(scaled.Mean);
        }
        return figures;
    }

    // The standard deviation and the coefficient of variation: the latter a
    // ratio, so taken where neither part can overflow or underflow.
    void Spread(double& deviation, double& variationPercent) const
    {
        deviation = variationPercent = kNoFigure;
        // A single value has no spread, so both results stay kNoFigure.
        if (figures_.Count < 2)
            return;
        const ScaledFigures scaled = Scaled();
        deviation = scaled.Unscaled(scaled.Deviation);
        // A mean of exactly zero leaves the variation at kNoFigure instead of dividing by it.
        if (scaled.Unscaled(scaled.Mean) != 0)
            variationPercent = scaled.Deviation / std::fabs(scaled.Mean) * 100;
    }

private:
    struct ScaledFigures {
        int Exponent = 0; // the values were multiplied by 2^-Exponent
        double Mean = 0;
        double Deviation = 0;
        double Unscaled(double figure) const { return std::ldexp(figure, Exponent); }
    };

    // Example: values 2 and 4. The largest is 4 = 0.5·2^3, so the exponent is 3 and the terms are
    // 0.25 and 0.5. The scaled mean is 0.375 and the scaled deviation is 0.1768, which gives a
    // deviation of 1.414 and a variation of 47.1 %.
    ScaledFigures Scaled() const
    {
        ScaledFigures scaled;
        // The power of two that brings the largest value just under 1.
        std::frexp(std::max(std::fabs(figures_.Minimum), std::fabs(figures_.Maximum)), &scaled.Exponent);
        if (values_.empty())
            return scaled;
        const double n = static_cast<double>(values_.size());
        double sum = 0;
        double compensation = 0;
        for (double value : values_) {
            const double term = std::ldexp(value, -scaled.Exponent);
            const double next = sum + term;
            // The low part lost by each addition is taken from whichever operand is larger in
            // magnitude and is gathered in compensation, which is added back once at the end.
            compensation += std::fabs(sum) >= std::fabs(term) ? (sum - next) + term : (term - next) + sum;
            sum = next;
        }
        scaled.Mean = (sum + compensation) / n;
        if (values_.size() < 2)
            return scaled;
        double squares = 0;
        double deviations = 0;
        for (double value : values_) {
            const double deviation = std::ldexp(value, -scaled.Exponent) - scaled.Mean;
            squares += deviation * deviation;
            deviations += deviation;
        }
        // With an exact mean the deviations would sum to zero. Subtracting their squared sum over
        // n removes the error of the rounded mean, and the max with 0 stops rounding from making
        // the variance negative.
        scaled.Deviation = std::sqrt(std::max(0.0, squares - deviations * deviations / n) / (n - 1));
        return scaled;
    }

    ValueFigures figures_;
    std::vector<double> values_;
};

class MaterialAccumulator {
public:
    explicit MaterialAccumulator(QString material = QString(), int materialIndex = -1)
        : material_(std::move(material)), materialIndex_(materialIndex)
    {}

    void AddNumber(double value, const MeasurementMoment* moment)
    {
        values_.AddNumber(value);
        if (!moment)
            return;
        // Compared by date, then by time (operator<). A row without a moment still counts in the
        // values.
        if (!first_ || *moment < *first_)
            first_ = *moment;
        if (!last_ || *last_ < *moment)
            last_ = *moment;
    }

    void AddOther(ValueReading reading, const QString& recordNumber)
    {
        values_.AddOther(reading);
        // A record without a number comes in as kNotANumberText: it is counted but not listed.
        if (recordNumber == kNotANumberText)
            return;
        (reading == ValueReading::NotANumber ? notANumber_ : unreadable_).append(recordNumber);
    }

    const QString& Material() const { return material_; }

    MaterialStatistics Statistics() const
    {
        MaterialStatistics statistics;
        statistics.Material = material_;
        statistics.MaterialIndex = materialIndex_;
        statistics.Values = values_.Figures();
        values_.Spread(statistics.StandardDeviation, statistics.VariationPercent);
        if (first_)
            statistics.First = QDateTime(first_->Date, first_->Time);
        if (last_)
            statistics.Last = QDateTime(last_->Date, last_->Time);
        statistics.NotANumberRecords = notANumber_;
        statistics.UnreadableRecords = unreadable_;
        return statistics;
    }

private:
    QString material_;
    int materialIndex_;
    ValueAccumulator values_;
    std::optional<MeasurementMoment> first_;
    std::optional<MeasurementMoment> last_;
    QStringList notANumber_;
    QStringList unreadable_;
};

// One accumulator per material, in the order the materials first appear.
class MaterialGroups {
public:
    MaterialAccumulator& Of(const QString& material, int materialIndex)
    {
        // A negative materialIndex groups by name alone. TextIndex numbers new names 0, 1, 2… in
        // the order they first come, so place_ is indexed by that number. Any other index groups
        // by the pair of name and number.
        int index = 0;
        if (materialIndex < 0) {
            bool added = false;
            index = indexes_.IndexOf(material, added);
            if (!added)
                return groups_[static_cast<std::size_t>(place_[static_cast<std::size_t>(index)])];
            place_.push_back(static_cast<int>(groups_.size()));
        } else {
            const auto key = std::make_pair(material, materialIndex);
            const auto found = numbered_.constFind(key);
            if (found != numbered_.constEnd())
                return groups_[static_cast<std::size_t>(found.value())];
            numbered_.insert(key, static_cast<int>(groups_.size()));
        }
        groups_.emplace_back(material, materialIndex);
        return groups_.back();
    }

    std::vector<MaterialStatistics> InTextOrder() const
    {
        std::vector<MaterialStatistics> materials;
        materials.reserve(groups_.size());
        for (const MaterialAccumulator& group : groups_)
            materials.push_back(group.Statistics());
        const TextCollator collator;
        // Equal name and number pairs keep the order in which they first appeared. For example
        // ("Steel", 2) comes before ("Steel", 5), and an unnumbered -1 comes before both.
        std::stable_sort(materials.begin(), materials.end(), [&collator](const auto& a, const auto& b) {
            return ListedBefore(collator, a.Material, a.MaterialIndex, b.Material, b.MaterialIndex);
        });
        return materials;
    }

private:
    TextIndex indexes_;      // names that are one material each
    std::vector<int> place_; // the group of each of those names
    QHash<std::pair<QString, int>, int> numbered_;
    std::vector<MaterialAccumulator> groups_;
};

} // namespace

MaterialGrouping::MaterialGrouping(const Measurements& measurements)
{
    // A file's measurements know no numbers: nothing to tell apart.
    if (std::none_of(measurements.begin(), measurements.end(),
                     [](const Measurement& m) { return m.MaterialIndex >= 0; }))
        return;
    struct Name {
        int First = -1;       // the first number seen
        bool Differ = false;  // another number seen
        bool Unknown = false; // a measurement without a number seen
    };
    TextIndex indexes;
    std::vector<Name> names;
    // The first pass records, per name, its first number, whether another number followed, and
    // whether any measurement lacked one.
    for (const Measurement& m : measurements) {
        bool added = false;
        const int at = indexes.IndexOf(m.Material, added);
        if (added)
            names.emplace_back();
        Name& name = names[static_cast<std::size_t>(at)];
        if (m.MaterialIndex < 0)
            name.Unknown = true;
        else if (name.First < 0)
            name.First = m.MaterialIndex;
        else
            name.Differ = name.Differ || m.MaterialIndex != name.First;
    }
    // A name is split only when it had two different numbers and never lacked one. "Steel" with 2
    // and 5 is split; "Steel" with 2, 5 and one unnumbered row stays one group, as does "Steel"
    // with 2 throughout.
    for (const Measurement& m : measurements) {
        if (told_.contains(m.Material))
            continue;
        bool added = false;
        const Name& name = names[static_cast<std::size_t>(indexes.IndexOf(m.Material, added))];
        if (name.Differ && !name.Unknown)
            told_.insert(m.Material);
    }
}

int MaterialGrouping::DistinctIndex(const Measurement& measurement) const
{
    // -1 tells the gatherer to group by name alone.
    if (told_.isEmpty() || measurement.MaterialIndex < 0 || !told_.contains(measurement.Material))
        return -1;
    return measurement.MaterialIndex;
}

bool ListedBefore(const TextCollator& collator, const QString& a, int aIndex, const QString& b, int bIndex)
{
    const int order = collator.Compare(a, b);
    return order < 0 || (order == 0 && aIndex < bIndex);
}

struct StatisticsGatherer::Groups {
    MaterialGroups Materials;
    MaterialAccumulator Overall;
};

// Without a grouping every measurement reaches Add with index -1, so materials are grouped by name
// only.
StatisticsGatherer::StatisticsGatherer() : groups_(std::make_unique<Groups>())
{}

// Only a pointer to the grouping is kept, so the grouping must outlive the gatherer.
StatisticsGatherer::StatisticsGatherer(const MaterialGrouping& grouping)
    : groups_(std::make_unique<Groups>()), grouping_(&grouping)
{}

StatisticsGatherer::~StatisticsGatherer() = default;

void StatisticsGatherer::AddNumber(const QString& material, double value, const MeasurementMoment* moment,
                                   int materialIndex)
{
    // The overall accumulator has an empty material and index -1. Its figures cover every row,
    // whatever the material.
    groups_->Materials.Of(material, materialIndex).AddNumber(value, moment);
    groups_->Overall.AddNumber(value, moment);
}

void StatisticsGatherer::AddOther(const QString& material, ValueReading reading, const QString& recordNumber,
                                  int materialIndex)
{
    groups_->Materials.Of(material, materialIndex).AddOther(reading, recordNumber);
    groups_->Overall.AddOther(reading, recordNumber);
}

ArchiveStatistics StatisticsGatherer::Result() const
{
    // Reads the accumulators without changing them, so it can be called between additions.
    return {groups_->Materials.InTextOrder(), groups_->Overall.Statistics()};
}

void StatisticsGatherer::Add(const Measurement& measurement, const MeasurementMoment* moment)
{
    const int materialIndex = grouping_ ? grouping_->DistinctIndex(measurement) : -1;
    if (measurement.HasValue()) {
        AddNumber(measurement.Material, measurement.Value, moment, materialIndex);
        return;
    }
    // A missing value is unreadable when the measurement says so, otherwise no number. A negative
    // record number becomes kNotANumberText, which AddOther counts but does not list.
    const ValueReading reading = measurement.ValueUnreadable ? ValueReading::Unreadable : ValueReading::NotANumber;
    AddOther(measurement.Material, reading,
             measurement.RecordNumber >= 0 ? QString::number(measurement.RecordNumber) : kNotANumberText,
             materialIndex);
}

ArchiveStatistics ComputeArchiveStatistics(const Measurements& measurements)
{
    const MaterialGrouping grouping(measurements);
    StatisticsGatherer gatherer(grouping);
    for (const Measurement& measurement : measurements) {
        // Only the date and time are filled in. The first and last moments compare those, so
        // MSecsSinceEpoch stays 0 here.
        MeasurementMoment moment;
        moment.Date = measurement.Date;
        moment.Time = measurement.Time;
        gatherer.Add(measurement, measurement.HasMoment() ? &moment : nullptr);
    }
    return gatherer.Result();
}

ArchiveStatistics ComputeArchiveStatistics(const GridData& table)
{
    return ComputeArchiveStatistics(MeasurementsOfTable(table));
}

RowSpan StatusRows(const GridData& table)
{
    const int lastRecordRow = table.RowCount() - 1;
    const GridRect selection = table.Selection();
    // A single selected cell means no range is selected: all records are taken, and the flag is
    // false.
    const bool singleCell = selection.Left == selection.Right && selection.Top == selection.Bottom;
    if (singleCell)
        return {kFirstRecordRow, lastRecordRow, false};
    // The selection is clipped to the record rows. Selecting rows 0 to 3 gives 1 to 3, while a
    // selection of the header row alone gives First 1 and Last 0, an empty span.
    return {std::max(selection.Top, kFirstRecordRow), std::min(selection.Bottom, lastRecordRow), true};
}

Measurements MeasurementsOfRows(const Measurements& measurements, const GridData& table, const RowSpan& rows)
{
    Measurements shown;
    // Clipped again to the header and the table's end, so a stale span stays inside the table.
    // Rows with no measurement behind them are skipped.
    for (int row = std::max(rows.First, kFirstRecordRow); row <= rows.Last && row < table.RowCount(); ++row)
        if (const Measurement* m = MeasurementOfRow(measurements, table, row))
            shown.push_back(*m);
    return shown;
}

ValueFigures SummarizeValues(const Measurements& measurements, const GridData& table, const RowSpan& rows)
{
    ValueAccumulator accumulator;
    for (int row = std::max(rows.First, kFirstRecordRow); row <= rows.Last && row < table.RowCount(); ++row) {
        const Measurement* m = MeasurementOfRow(measurements, table, row);
        if (!m)
            continue;
        if (m->HasValue())
            accumulator.AddNumber(m->Value);
        else
            accumulator.AddOther(m->ValueUnreadable ? ValueReading::Unreadable : ValueReading::NotANumber);
    }
    // Spread is never called here, so only count, extremes, mean and the counts of rows that are
    // not numbers are filled.
    return accumulator.Figures();
}
