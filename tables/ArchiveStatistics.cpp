#include "tables/ArchiveStatistics.h"

#include "platform/Locale.h"
#include "tables/ArchiveTable.h"
#include "tables/Measurement.h"
#include "tables/MeasurementReading.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Mean and spread of any finite values, from the smallest subnormal to the
// largest double: the values are kept and brought near 1 by a power of two
// before they are summed, so no sum overflows and no square underflows, and
// the answer is finite whenever it is within the range of a double. The sum
// is compensated (Neumaier) and the spread is taken around the mean with its
// rounding corrected, so close values keep their digits.
class ValueAccumulator {
public:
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
        if (figures_.Count < 2)
            return;
        const ScaledFigures scaled = Scaled();
        deviation = scaled.Unscaled(scaled.Deviation);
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
        scaled.Deviation = std::sqrt(std::max(0.0, squares - deviations * deviations / n) / (n - 1));
        return scaled;
    }

    ValueFigures figures_;
    std::vector<double> values_;
};

class MaterialAccumulator {
public:
    explicit MaterialAccumulator(QString material = QString()) : material_(std::move(material)) {}

    void AddNumber(double value, const MeasurementMoment* moment)
    {
        values_.AddNumber(value);
        if (!moment)
            return;
        if (!first_ || *moment < *first_)
            first_ = *moment;
        if (!last_ || *last_ < *moment)
            last_ = *moment;
    }

    void AddOther(ValueReading reading, const QString& recordNumber)
    {
        values_.AddOther(reading);
        if (recordNumber == kNotANumberText)
            return;
        (reading == ValueReading::NotANumber ? notANumber_ : unreadable_).append(recordNumber);
    }

    const QString& Material() const { return material_; }

    MaterialStatistics Statistics() const
    {
        MaterialStatistics statistics;
        statistics.Material = material_;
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
    ValueAccumulator values_;
    std::optional<MeasurementMoment> first_;
    std::optional<MeasurementMoment> last_;
    QStringList notANumber_;
    QStringList unreadable_;
};

// One accumulator per material text, in the order the materials first appear.
class MaterialGroups {
public:
    MaterialAccumulator& Of(const QString& material)
    {
        bool added = false;
        const int index = indexes_.IndexOf(material, added);
        if (added)
            groups_.emplace_back(material);
        return groups_[static_cast<std::size_t>(index)];
    }

    std::vector<MaterialStatistics> InTextOrder() const
    {
        std::vector<MaterialStatistics> materials;
        materials.reserve(groups_.size());
        for (const MaterialAccumulator& group : groups_)
            materials.push_back(group.Statistics());
        const TextCollator collator;
        std::stable_sort(materials.begin(), materials.end(), [&collator](const auto& a, const auto& b) {
            return collator.Compare(a.Material, b.Material) < 0;
        });
        return materials;
    }

private:
    TextIndex indexes_;
    std::vector<MaterialAccumulator> groups_;
};

} // namespace

struct StatisticsGatherer::Groups {
    MaterialGroups Materials;
    MaterialAccumulator Overall;
};

StatisticsGatherer::StatisticsGatherer() : groups_(std::make_unique<Groups>())
{}

StatisticsGatherer::~StatisticsGatherer() = default;

void StatisticsGatherer::AddNumber(const QString& material, double value, const MeasurementMoment* moment)
{
    groups_->Materials.Of(material).AddNumber(value, moment);
    groups_->Overall.AddNumber(value, moment);
}

void StatisticsGatherer::AddOther(const QString& material, ValueReading reading, const QString& recordNumber)
{
    groups_->Materials.Of(material).AddOther(reading, recordNumber);
    groups_->Overall.AddOther(reading, recordNumber);
}

ArchiveStatistics StatisticsGatherer::Result() const
{
    return {groups_->Materials.InTextOrder(), groups_->Overall.Statistics()};
}

void StatisticsGatherer::Add(const Measurement& measurement, const MeasurementMoment* moment)
{
    if (measurement.HasValue()) {
        AddNumber(measurement.Material, measurement.Value, moment);
        return;
    }
    const ValueReading reading = measurement.ValueUnreadable ? ValueReading::Unreadable : ValueReading::NotANumber;
    AddOther(measurement.Material, reading,
             measurement.RecordNumber >= 0 ? QString::number(measurement.RecordNumber) : kNotANumberText);
}

ArchiveStatistics ComputeArchiveStatistics(const Measurements& measurements)
{
    StatisticsGatherer gatherer;
    for (const Measurement& measurement : measurements) {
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
    const bool singleCell = selection.Left == selection.Right && selection.Top == selection.Bottom;
    if (singleCell)
        return {kFirstRecordRow, lastRecordRow, false};
    return {std::max(selection.Top, kFirstRecordRow), std::min(selection.Bottom, lastRecordRow), true};
}

ValueFigures SummarizeValues(const GridData& table, const RowSpan& rows)
{
    const int valueColumn = ArchiveColumnsOf(table).Value;
    ValueAccumulator accumulator;
    for (int row = std::max(rows.First, kFirstRecordRow); row <= rows.Last && row < table.RowCount(); ++row) {
        if (!HoldsMeasurement(table, row))
            continue;
        double value = 0;
        const ValueReading reading = ReadValue(table.Cell(valueColumn, row), value);
        if (reading == ValueReading::Number)
            accumulator.AddNumber(value);
        else
            accumulator.AddOther(reading);
    }
    return accumulator.Figures();
}
