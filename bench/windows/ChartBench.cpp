// The chart window built over a full archive of 131 070 records as a working
// meter stores them, without showing it: the points and figures taken from
// the read's typed archive, a series and a mean line per material, the axes.

#include "bench/link/PlausibleArchive.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "tables/Archive.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"
#include "windows/ChartWindow.h"

#include <QLineSeries>

#include <benchmark/benchmark.h>

namespace {

constexpr std::uint32_t kRecords = 131070;

void BM_ChartWindowBuilt(benchmark::State& state)
{
    PlatformServices services; // boxes on standard error
    Formats().DecimalSeparator = QLatin1Char(',');
    Formats().ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    Formats().CollationLocale = QStringLiteral("ru_RU");
    TStringGrid grid;
    const std::vector<std::uint8_t> records = PlausibleArchive(kRecords);
    const bool newGeneration = state.range(0) == 1;
    const MaterialNameTable names = InitialMaterialNames();
    FillArchiveTable(grid.Data(), records.data(), kRecords, newGeneration, names);
    grid.FlushChanges();
    Archive archive;
    archive.Taken = MeasurementsOfRecords(records.data(), kRecords, std::vector<bool>(kRecords, false), newGeneration,
                                          names.data(), 0);
    qsizetype points = 0;
    for (auto _ : state) {
        TChartWindow window(services, grid, archive);
        points = 0;
        for (QLineSeries* series : window.PointSeries())
            points += series->count();
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ChartWindowBuilt)->ArgName("new")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
