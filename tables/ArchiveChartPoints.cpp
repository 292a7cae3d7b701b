#include "tables/ArchiveChartPoints.h"

#include "platform/Locale.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"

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
    std::vector<int> rows;
    const Measurements measurements = MeasurementsOfTable(table, &rows);
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    MomentReader moments;
    PointGroups groups;
    StatisticsGatherer statistics;
    ArchiveChartPoints chart;
    for (std::size_t k = 0; k < measurements.size(); ++k) {
        const Measurement& measurement = measurements[k];
        MeasurementMoment moment;
        const bool placed = moments.Place(measurement.Date, measurement.Time, moment);
        statistics.Add(measurement, placed ? &moment : nullptr);
        if (!measurement.HasValue())
            continue;
        const int row = rows[k];
        const QString& number = table.Cell(columns.Number, row);
        if (!placed) {
            ++chart.UndatedRows;
            if (number != kNotANumberText)
                chart.UndatedRecords.append(number);
            continue;
        }
        groups.Of(measurement.Material)
            .push_back({moment.MSecsSinceEpoch, measurement.Value, number, table.Cell(columns.Date, row),
                        table.Cell(columns.Time, row), moment.Date, moment.Time});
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
