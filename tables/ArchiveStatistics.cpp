#include "tables/ArchiveStatistics.h"

#include "platform/Locale.h"
#include "tables/ArchiveMeasurements.h"
#include "tables/ArchiveTable.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Mean and spread in one pass (Welford's update): no sum of squares that
// loses the digits of 131 070 values close to each other.
class ValueAccumulator {
public:
    void AddNumber(double value)
    {
        ++figures_.Count;
        if (figures_.Count == 1) {
            mean_ = figures_.Minimum = figures_.Maximum = value;
            return;
        }
        const double delta = value - mean_;
        mean_ += delta / figures_.Count;
        squares_ += delta * (value - mean_);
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
        if (figures.Count > 0)
            figures.Mean = mean_;
        return figures;
    }

    double StandardDeviation() const
    {
        return figures_.Count > 1 ? std::sqrt(squares_ / (figures_.Count - 1)) : kNoFigure;
    }

private:
    ValueFigures figures_;
    double mean_ = 0;
    double squares_ = 0;
};

class MaterialAccumulator {
public:
    explicit MaterialAccumulator(QString material = QString()) : material_(std::move(material)) {}

    void AddNumber(double value, const std::optional<MeasurementMoment>& moment)
    {
        values_.AddNumber(value);
        if (!moment)
            return;
        if (!first_ || *moment < *first_)
            first_ = moment;
        if (!last_ || *last_ < *moment)
            last_ = moment;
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
        statistics.StandardDeviation = values_.StandardDeviation();
        const double mean = statistics.Values.Mean;
        if (!std::isnan(statistics.StandardDeviation) && mean != 0)
            statistics.VariationPercent = statistics.StandardDeviation / std::fabs(mean) * 100;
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
        auto found = indexes_.constFind(material);
        if (found != indexes_.constEnd())
            return groups_[static_cast<std::size_t>(*found)];
        indexes_.insert(material, static_cast<int>(groups_.size()));
        return groups_.emplace_back(material);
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
    QHash<QString, int> indexes_;
    std::vector<MaterialAccumulator> groups_;
};

} // namespace

ArchiveStatistics ComputeArchiveStatistics(const GridData& table)
{
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    MomentReader moments;
    MaterialGroups groups;
    MaterialAccumulator overall;
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row) {
        if (!HoldsMeasurement(table, row))
            continue;
        MaterialAccumulator& group = groups.Of(table.Cell(columns.Material, row));
        double value = 0;
        const ValueReading reading = ReadValue(table.Cell(columns.Value, row), value);
        if (reading != ValueReading::Number) {
            group.AddOther(reading, table.Cell(columns.Number, row));
            overall.AddOther(reading, table.Cell(columns.Number, row));
            continue;
        }
        std::optional<MeasurementMoment> moment(std::in_place);
        if (!moments.Read(table.Cell(columns.Date, row), table.Cell(columns.Time, row), *moment))
            moment.reset();
        group.AddNumber(value, moment);
        overall.AddNumber(value, moment);
    }
    return {groups.InTextOrder(), overall.Statistics()};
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
