#include "tables/ArchiveChartPoints.h"

#include "platform/Locale.h"
#include "tables/ArchiveMeasurements.h"
#include "tables/ArchiveTable.h"

#include <QHash>

#include <algorithm>

namespace {

class PointGroups {
public:
    std::vector<ChartPoint>& Of(const QString& material)
    {
        auto found = indexes_.constFind(material);
        if (found != indexes_.constEnd())
            return groups_[static_cast<std::size_t>(*found)].Points;
        indexes_.insert(material, static_cast<int>(groups_.size()));
        groups_.push_back({material, {}});
        return groups_.back().Points;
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
    QHash<QString, int> indexes_;
    std::vector<MaterialPoints> groups_;
};

} // namespace

ArchiveChartPoints CollectChartPoints(const GridData& table)
{
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    MomentReader moments;
    PointGroups groups;
    ArchiveChartPoints chart;
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row) {
        if (!HoldsMeasurement(table, row))
            continue;
        double value = 0;
        if (ReadValue(table.Cell(columns.Value, row), value) != ValueReading::Number)
            continue;
        const QString& number = table.Cell(columns.Number, row);
        const QString& date = table.Cell(columns.Date, row);
        const QString& time = table.Cell(columns.Time, row);
        MeasurementMoment moment;
        if (!moments.Read(date, time, moment)) {
            ++chart.UndatedRows;
            if (number != kNotANumberText)
                chart.UndatedRecords.append(number);
            continue;
        }
        groups.Of(table.Cell(columns.Material, row)).push_back({moment.MSecsSinceEpoch, value, number, date, time});
    }
    chart.Materials = groups.InTextOrder();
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
