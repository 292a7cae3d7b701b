// tlm-cli convert of a full two-sheet archive (131 070 rows x 6 columns) from
// a project file into a workbook, beside the workbook export of "Save to
// Excel" (ExportArchive) of the same table in process. The program's run
// includes its start and the reading of the project file; the ratio of the
// fastest runs of each is the figure to watch (at most 1.2), and beside it the
// ratio of the least processor time, which a busy machine disturbs less.

#include "bench/support/RegionalArchive.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "platform/Locale.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kArchiveRows = 131070;

// The archive in the regional forms, as a read fills it.
template <class Work>
double Milliseconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Processor time, which a neighbour's load on the machine leaves alone: the
// finished children's, and this process's own.
double ChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double OwnCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool ConvertWithTheProgram(const QString& input, const QString& output)
{
    QProcess cli;
    cli.start(QStringLiteral(TLM_CLI), {QStringLiteral("convert"), input, output});
    return cli.waitForFinished(600000) && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
}

bool ExportInProcess(const GridData& table, const QString& output)
{
    const ExportServices services{
        nullptr, [](const QString& text, const QString&) { std::fprintf(stderr, "%s\n", qPrintable(text)); }};
    return ExportArchive(table, output, services);
}

// Both in turn within each iteration, so a neighbour's load falls on both
// alike; the iteration time reported is the program's.
void BM_CliConvertOverExport(benchmark::State& state)
{
    const GridData table = RegionalArchiveGrid(kArchiveRows);
    QTemporaryDir folder;
    const QString project = folder.filePath(QStringLiteral("Arhive.tl"));
    SaveProject(table, project);
    const QString fromCli = folder.filePath(QStringLiteral("cli.xlsx"));
    const QString fromExport = folder.filePath(QStringLiteral("export.xlsx"));
    double fastestCli = 1e300;
    double fastestExport = 1e300;
    double leastCliCpu = 1e300;
    double leastExportCpu = 1e300;
    for (auto _ : state) {
        bool ok = true;
        const double exportCpuStart = OwnCpuMs();
        fastestExport = std::min(fastestExport, Milliseconds([&] { ok = ExportInProcess(table, fromExport) && ok; }));
        leastExportCpu = std::min(leastExportCpu, OwnCpuMs() - exportCpuStart);
        const double cliCpuStart = ChildrenCpuMs();
        const double cliMs = Milliseconds([&] { ok = ConvertWithTheProgram(project, fromCli) && ok; });
        leastCliCpu = std::min(leastCliCpu, ChildrenCpuMs() - cliCpuStart);
        fastestCli = std::min(fastestCli, cliMs);
        if (!ok)
            state.SkipWithError("a conversion failed");
        state.SetIterationTime(cliMs / 1000);
    }
    state.counters["cli_ms"] = fastestCli;
    state.counters["export_ms"] = fastestExport;
    state.counters["ratio"] = fastestCli / fastestExport;
    state.counters["cpu_ratio"] = leastCliCpu / leastExportCpu;
}
BENCHMARK(BM_CliConvertOverExport)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
