// The archive's figures on a full archive of 131 070 records as a working
// meter stores them, in both layouts: the measurements made from the records
// of a read and from the table's texts, the per-material statistics, the
// status line's figures of the whole table, the chart's points.

#include "bench/link/PlausibleArchive.h"
#include "platform/GridData.h"
#include "platform/Locale.h"
#include "tables/ArchiveChartPoints.h"
#include "tables/ArchiveStatistics.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t kRecords = 131070;

// The table a read of a full archive leaves, on a Russian desktop.
GridData& FullArchive(bool newGeneration)
{
    static const bool desktop = [] {
        Formats().DecimalSeparator = QLatin1Char(',');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().CollationLocale = QStringLiteral("ru_RU");
        return true;
    }();
    (void)desktop;
    auto make = [](bool generation) {
        GridData table(6, 9);
        const std::vector<std::uint8_t> records = PlausibleArchive(kRecords);
        FillArchiveTable(table, records.data(), kRecords, generation, InitialMaterialNames());
        return table;
    };
    static GridData old = make(false);
    static GridData fresh = make(true);
    return newGeneration ? fresh : old;
}

void BM_MeasurementsOfRecords(benchmark::State& state)
{
    const bool newGeneration = state.range(0) == 1;
    const std::vector<std::uint8_t> records = PlausibleArchive(kRecords);
    const std::vector<bool> missing(kRecords, false);
    QString names[40];
    for (int k = 0; k < 20; ++k) {
        names[2 * k] = QStringLiteral("Объект %1").arg(k + 1);
        names[2 * k + 1] = QStringLiteral("Object %1").arg(k + 1);
    }
    for (auto _ : state) {
        const Measurements measurements =
            MeasurementsOfRecords(records.data(), kRecords, missing, newGeneration, names, 0);
        benchmark::DoNotOptimize(measurements.data());
    }
    state.counters["records"] = kRecords;
}
BENCHMARK(BM_MeasurementsOfRecords)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MeasurementsOfTable(benchmark::State& state)
{
    const GridData& table = FullArchive(state.range(0) == 1);
    for (auto _ : state) {
        const Measurements measurements = MeasurementsOfTable(table);
        benchmark::DoNotOptimize(measurements.data());
    }
    state.counters["rows"] = table.RowCount() - 1;
}
BENCHMARK(BM_MeasurementsOfTable)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ArchiveStatistics(benchmark::State& state)
{
    const GridData& table = FullArchive(state.range(0) == 1);
    std::size_t materials = 0;
    for (auto _ : state) {
        const ArchiveStatistics statistics = ComputeArchiveStatistics(table);
        materials = statistics.Materials.size();
        benchmark::DoNotOptimize(statistics.Overall.Values.Mean);
    }
    state.counters["rows"] = table.RowCount() - 1;
    state.counters["materials"] = static_cast<double>(materials);
}
BENCHMARK(BM_ArchiveStatistics)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatusLineOfTheWholeTable(benchmark::State& state)
{
    const GridData& table = FullArchive(state.range(0) == 1);
    for (auto _ : state) {
        const ValueFigures figures = SummarizeValues(table, StatusRows(table));
        benchmark::DoNotOptimize(figures.Mean);
    }
}
BENCHMARK(BM_StatusLineOfTheWholeTable)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChartPoints(benchmark::State& state)
{
    const GridData& table = FullArchive(state.range(0) == 1);
    for (auto _ : state) {
        const ArchiveChartPoints points = CollectChartPoints(table);
        benchmark::DoNotOptimize(points.Materials.data());
    }
}
BENCHMARK(BM_ChartPoints)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
