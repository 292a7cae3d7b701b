#include "tables/ArchiveChartPoints.h"

#include "platform/Locale.h"
#include "tables/ArchiveTable.h"

#include <algorithm>

namespace {

class PointGroups {
public:
    std::vector<ChartPoint>& Of(const QString& material)
    {
        bool added = false;
        const int index = indexes_.IndexOf(material, added);
        if (added)
            groups_.push_back({material, {}});
        return groups_[static_cast<std::size_t>(index)].Points;
    }

    std::vector<MaterialPoints> InTextOrder()
    {
        const TextCollator collator;
        std::stable_sort(groups_.begin(), groups_.end(), [&collator](const auto& a, const auto& b) {
            return collator.Compare(a.Material, b.Material) < 0;
        });
        return std::move(groups_);
    }

private:
    TextIndex indexes_;
    std::vector<MaterialPoints> groups_;
};

} // namespace

ArchiveChartPoints CollectChartPoints(const GridData& table)
{
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    MomentReader moments;
    PointGroups groups;
    StatisticsGatherer statistics;
    ArchiveChartPoints chart;
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row) {
        if (!HoldsMeasurement(table, row))
            continue;
        const QString& material = table.Cell(columns.Material, row);
        const QString& number = table.Cell(columns.Number, row);
        double value = 0;
        const ValueReading reading = ReadValue(table.Cell(columns.Value, row), value);
        if (reading != ValueReading::Number) {
            statistics.AddOther(material, reading, number);
            continue;
        }
        const QString& date = table.Cell(columns.Date, row);
        const QString& time = table.Cell(columns.Time, row);
        MeasurementMoment moment;
        if (!moments.Read(date, time, moment)) {
            statistics.AddNumber(material, value, nullptr);
            ++chart.UndatedRows;
            if (number != kNotANumberText)
                chart.UndatedRecords.append(number);
            continue;
        }
        statistics.AddNumber(material, value, &moment);
        groups.Of(material).push_back({moment.MSecsSinceEpoch, value, number, date, time});
    }
    chart.Materials = groups.InTextOrder();
    chart.Statistics = statistics.Result();
    return chart;
}

int FindPointRow(const GridData& table, const ChartPoint& point)
{
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row)
        if (table.Cell(columns.Number, row) == point.Number && table.Cell(columns.Date, row) == point.Date &&
            table.Cell(columns.Time, row) == point.Time)
            return row;
    return -1;
}
