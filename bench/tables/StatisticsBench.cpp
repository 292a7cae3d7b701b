// The archive's figures on a full archive of 131 070 records as a working
// meter stores them, in both layouts: the measurements made from the records
// of a read and from the table's texts, the per-material statistics (of the
// typed archive, as the window takes them, and of a table's texts, as tlm-cli
// takes a file), the status line's figures of the whole table and the
// chart's points from the typed archive.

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

// The table a read of a full archive leaves, on a Russian desktop, and the
// typed archive of the same read.
struct ReadArchive {
    GridData Table;
    Measurements Taken;
};

const ReadArchive& FullRead(bool newGeneration)
{
    static const bool desktop = [] {
        Formats().DecimalSeparator = QLatin1Char(',');
        Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
        Formats().CollationLocale = QStringLiteral("ru_RU");
        return true;
    }();
    (void)desktop;
    auto make = [](bool generation) {
        ReadArchive read{GridData(6, 9), {}};
        const std::vector<std::uint8_t> records = PlausibleArchive(kRecords);
        const MaterialNameTable names = InitialMaterialNames();
        FillArchiveTable(read.Table, records.data(), kRecords, generation, names);
        read.Taken = MeasurementsOfRecords(records.data(), kRecords, std::vector<bool>(kRecords, false), generation,
                                           names.data(), 0);
        return read;
    };
    static const ReadArchive old = make(false);
    static const ReadArchive fresh = make(true);
    return newGeneration ? fresh : old;
}

const GridData& FullArchive(bool newGeneration)
{
    return FullRead(newGeneration).Table;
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

void BM_ArchiveStatisticsOfTheTypedArchive(benchmark::State& state)
{
    const ReadArchive& read = FullRead(state.range(0) == 1);
    std::size_t materials = 0;
    for (auto _ : state) {
        const ArchiveStatistics statistics = ComputeArchiveStatistics(read.Taken);
        materials = statistics.Materials.size();
        benchmark::DoNotOptimize(statistics.Overall.Values.Mean);
    }
    state.counters["materials"] = static_cast<double>(materials);
}
BENCHMARK(BM_ArchiveStatisticsOfTheTypedArchive)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StatusLineOfTheWholeTable(benchmark::State& state)
{
    const ReadArchive& read = FullRead(state.range(0) == 1);
    for (auto _ : state) {
        const ValueFigures figures = SummarizeValues(read.Taken, read.Table, StatusRows(read.Table));
        benchmark::DoNotOptimize(figures.Mean);
    }
}
BENCHMARK(BM_StatusLineOfTheWholeTable)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ChartPoints(benchmark::State& state)
{
    const ReadArchive& read = FullRead(state.range(0) == 1);
    for (auto _ : state) {
        const ArchiveChartPoints points = CollectChartPoints(read.Taken, read.Table);
        benchmark::DoNotOptimize(points.Materials.data());
    }
}
BENCHMARK(BM_ChartPoints)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
