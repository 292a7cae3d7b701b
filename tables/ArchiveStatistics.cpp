#include "tables/ArchiveStatistics.h"

#include "platform/Locale.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <map>

namespace {

struct ArchiveColumns {
    int material = 1;
    int value = 3;
    int date = 4;
};

// The old meter's table has the range column before the value, the new one none.
ArchiveColumns ColumnsOf(const GridData& table)
{
    if (table.ColCount() == 5)
        return {1, 2, 3};
    return {};
}

QDate DateOfText(const QString& text)
{
    return QLocale::c().toDate(text, Formats().ShortDateFormat);
}

// Sums kept per material while the rows are walked; Welford's running mean
// and squared deviations stay exact enough for any archive length.
struct Running {
    MaterialStatistics result{};
    double m2 = 0;

    void Add(double value, const QDate& date)
    {
        ++result.Count;
        if (result.Count == 1) {
            result.Min = result.Max = value;
            result.Mean = 0;
        }
        const double delta = value - result.Mean;
        result.Mean += delta / result.Count;
        m2 += delta * (value - result.Mean);
        result.Min = std::min(result.Min, value);
        result.Max = std::max(result.Max, value);
        if (date.isValid()) {
            if (!result.First.isValid() || date < result.First)
                result.First = date;
            if (!result.Last.isValid() || date > result.Last)
                result.Last = date;
        }
    }

    MaterialStatistics Finish() const
    {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        MaterialStatistics statistics = result;
        statistics.StdDev = statistics.Count > 1 ? std::sqrt(m2 / (statistics.Count - 1)) : nan;
        statistics.CoefficientOfVariationPercent =
            std::isnan(statistics.StdDev) || statistics.Mean == 0 ? nan : statistics.StdDev / statistics.Mean * 100;
        return statistics;
    }
};

} // namespace

std::vector<MaterialStatistics> StatisticsByMaterial(const GridData& table)
{
    const ArchiveColumns columns = ColumnsOf(table);
    std::vector<Running> materials;
    std::map<QString, std::size_t> indexOf;
    for (int row = 1; row < table.RowCount(); ++row) {
        double value = 0;
        if (!TryStrToFloat(table.Cell(columns.value, row), value) || !std::isfinite(value))
            continue;
        const QString& material = table.Cell(columns.material, row);
        auto [found, added] = indexOf.emplace(material, materials.size());
        if (added) {
            materials.emplace_back();
            materials.back().result.Material = material;
        }
        materials[found->second].Add(value, DateOfText(table.Cell(columns.date, row)));
    }
    std::vector<MaterialStatistics> statistics;
    statistics.reserve(materials.size());
    for (const Running& running : materials)
        statistics.push_back(running.Finish());
    return statistics;
}
