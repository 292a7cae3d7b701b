/*
 * Turns an archive's measurements into chart series and statistics in one pass. RowsOfMeasurements
 * maps each measurement index to the table row tagged with it. CollectChartPoints then places each
 * measurement in time, feeds every measurement to the statistics, and files those with a value and
 * a readable moment under their material group through PointGroups. The groups are finally sorted
 * as texts. FindPointRow goes the other way, from a point back to the row that shows it now.
 */
#include "tables/ArchiveChartPoints.h"

#include "platform/Locale.h"
#include "tables/ArchiveTable.h"
#include "tables/Measurement.h"
#include "tables/MeasurementReading.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// Collects points per (material, distinct index) pair, with groups in the order their first point
// arrives. The last key and its slot are cached, so a run of points of one material skips the hash
// lookup.
class PointGroups {
public:
    std::vector<ChartPoint>& Of(const QString& material, int materialIndex)
    {
        const auto key = std::make_pair(material, materialIndex);
        if (!(haveLast_ && lastKey_ == key)) {
            auto found = indexes_.constFind(key);
            if (found == indexes_.constEnd()) {
                // The new group's slot is the vector's size before the push_back, so the hash and
                // groups_ stay in step.
                found = indexes_.insert(key, static_cast<int>(groups_.size()));
                groups_.push_back({material, materialIndex, {}});
            }
            lastKey_ = key;
            lastIndex_ = found.value();
            haveLast_ = true;
        }
        // The reference is into groups_, which a later new group may reallocate, so callers must
        // use it at once, as CollectChartPoints does.
        return groups_[static_cast<std::size_t>(lastIndex_)].Points;
    }

    std::vector<MaterialPoints> InTextOrder()
    {
        const TextCollator collator;
        // The sort is stable, so groups that ListedBefore ranks equal keep their first-appearance
        // order. groups_ is moved out, so this is called once, at the end.
        std::stable_sort(groups_.begin(), groups_.end(), [&collator](const auto& a, const auto& b) {
            return ListedBefore(collator, a.Material, a.MaterialIndex, b.Material, b.MaterialIndex);
        });
        return std::move(groups_);
    }

private:
    QHash<std::pair<QString, int>, int> indexes_;
    std::pair<QString, int> lastKey_;
    int lastIndex_ = -1;
    bool haveLast_ = false;
    std::vector<MaterialPoints> groups_;
};

// The row that shows each measurement, by the table's row tags.
std::vector<int> RowsOfMeasurements(std::size_t count, const GridData& table)
{
    // -1 marks a measurement that no row shows. If two rows carry the same tag, the later row
    // wins.
    std::vector<int> rows(count, -1);
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row) {
        const int tag = table.RowTag(row);
        if (tag >= 0 && static_cast<std::size_t>(tag) < count)
            rows[static_cast<std::size_t>(tag)] = row;
    }
    return rows;
}

} // namespace

ArchiveChartPoints CollectChartPoints(const Measurements& measurements, const GridData& table)
{
    const std::vector<int> rows = RowsOfMeasurements(measurements.size(), table);
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    const MaterialGrouping grouping(measurements);
    MomentReader moments;
    PointGroups groups;
    StatisticsGatherer statistics(grouping);
    ArchiveChartPoints chart;
    for (std::size_t k = 0; k < measurements.size(); ++k) {
        const Measurement& measurement = measurements[k];
        MeasurementMoment moment;
        // Every measurement is placed, even one without a value, because the statistics take each
        // one, including rows they leave out.
        const bool placed = moments.Place(measurement.Date, measurement.Time, moment);
        statistics.Add(measurement, placed ? &moment : nullptr);
        if (!measurement.HasValue())
            continue;
        const int row = rows[k];
        // The record number text comes from the row when there is one, else from RecordNumber when
        // it is not negative, else kNotANumberText.
        const QString number = row >= 0                        ? table.Cell(columns.Number, row)
                               : measurement.RecordNumber >= 0 ? QString::number(measurement.RecordNumber)
                                                               : kNotANumberText;
        if (!placed) {
            ++chart.UndatedRows;
            // Each undated measurement counts in UndatedRows, but only one with a known number is
            // listed by name.
            if (number != kNotANumberText)
                chart.UndatedRecords.append(number);
            continue;
        }
        ChartPoint point{
            moment.MSecsSinceEpoch, measurement.Value, static_cast<int>(k), number, {}, {}, moment.Date, moment.Time};
        if (row >= 0) {
            point.Date = table.Cell(columns.Date, row);
            point.Time = table.Cell(columns.Time, row);
        } else {
            point.Date = FormatShortDate(measurement.Date);
            point.Time = FormatLongTime(measurement.Time);
        }
        // DistinctIndex splits same-named materials the way the statistics do, so each series
        // matches a statistics entry.
        groups.Of(measurement.Material, grouping.DistinctIndex(measurement)).push_back(std::move(point));
    }
    chart.Materials = groups.InTextOrder();
    chart.Statistics = statistics.Result();
    return chart;
}

namespace {

bool ShowsPoint(const GridData& table, const ArchiveColumns& columns, int row, const ChartPoint& point)
{
    return table.Cell(columns.Number, row) == point.Number && table.Cell(columns.Date, row) == point.Date &&
           table.Cell(columns.Time, row) == point.Time;
}

} // namespace

int FindPointRow(const GridData& table, const ChartPoint& point)
{
    const ArchiveColumns columns = ArchiveColumnsOf(table);
    // The first pass trusts the tag but checks the texts, since another archive may now fill the
    // table under the same tags. An index of -1 skips straight to the search by texts.
    if (point.MeasurementIndex >= 0)
        for (int row = kFirstRecordRow; row < table.RowCount(); ++row)
            if (table.RowTag(row) == point.MeasurementIndex && ShowsPoint(table, columns, row, point))
                return row;
    for (int row = kFirstRecordRow; row < table.RowCount(); ++row)
        if (ShowsPoint(table, columns, row, point))
            return row;
    return -1;
}
