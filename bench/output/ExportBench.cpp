// Workbook export of a small and of a full two-sheet archive (4 000 and
// 131 070 rows x 6 columns): our export beside a program writing the same
// cells, widths and format straight through libxlsxwriter, and beside
// LibreOffice converting the same table from CSV. The export's peak memory for
// the full archive and for wide tables of two rows, each in a child process of
// its own.

#include "bench/support/ProcessStatus.h"
#include "bench/support/RegionalArchive.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "output/spreadsheet/XlsxServer.h"
#include "platform/Locale.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr int kSmallArchiveRows = 4000;
constexpr int kArchiveRows = 131070;
const char* const kMemoryChildFlag = "--export-memory-child";
const char* selfPath = nullptr;
const QString kTitle = QStringLiteral("Archive of measurements ");

// The archive in the regional forms, as a read fills it: numbers, dates and
// times become values in the workbook.
// A table far wider than the archive: a header row of names, then rows of values.
GridData WideGrid(int colCount, int rowCount)
{
    GridData grid(colCount, rowCount);
    for (int col = 0; col < colCount; ++col) {
        grid.SetCell(col, 0, QStringLiteral("Канал %1").arg(col + 1));
        for (int row = 1; row < rowCount; ++row)
            grid.SetCell(col, row, QStringLiteral("0.%1").arg((row * 7919 + col) % 10000, 4, 10, QLatin1Char('0')));
    }
    return grid;
}

const GridData& SharedArchive(int rowCount)
{
    static std::map<int, GridData> grids;
    auto found = grids.find(rowCount);
    if (found == grids.end())
        found = grids.emplace(rowCount, RegionalArchiveGrid(rowCount)).first;
    return found->second;
}

ExportServices Services()
{
    static XlsxServerFactory server;
    return {&server, [](const QString& text, const QString&) { std::fprintf(stderr, "%s\n", qPrintable(text)); }};
}

bool ExportThroughServer(const GridData& grid, const QString& path)
{
    return ExportGridToExcel(grid, kTitle, path, Services());
}

// ------------------------------------------------- the same workbook, written directly

void SetFittedWidths(lxw_worksheet* sheet, const GridData& grid, int firstRow, int rowCount)
{
    for (int col = 0; col < grid.ColCount(); ++col) {
        double width = 0;
        for (int row = firstRow; row < firstRow + rowCount; ++row)
            if (!grid.Cell(col, row).isEmpty())
                width = std::max(width, FittedColumnWidth(grid.Cell(col, row)));
        if (width > 0)
            worksheet_set_column(sheet, col, col, width, nullptr);
    }
}

void WriteRows(lxw_worksheet* sheet, lxw_format* centred, const GridData& grid, int firstRow, int rowCount)
{
    for (int row = 0; row < rowCount; ++row)
        for (int col = 0; col < grid.ColCount(); ++col) {
            const QString& text = grid.Cell(col, firstRow + row);
            if (!text.isEmpty())
                worksheet_write_string(sheet, row, col, text.toUtf8().constData(), centred);
        }
}

// What a program writing the export's workbook straight through libxlsxwriter
// in constant-memory mode does: the same sheets, cells, fitted widths and
// centred format, with no automation layer in between.
bool WriteDirectly(const GridData& grid, const QString& path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        return false;
    lxw_format* centred = workbook_add_format(workbook);
    format_set_align(centred, LXW_ALIGN_CENTER);
    int sheetNumber = 1;
    for (int firstRow = 0;; firstRow += kTableRowsPerSheet) {
        const int rowCount = std::clamp(grid.RowCount() - firstRow, 0, kTableRowsPerSheet);
        lxw_worksheet* sheet =
            workbook_add_worksheet(workbook, (kTitle + QString::number(sheetNumber++)).toUtf8().constData());
        SetFittedWidths(sheet, grid, firstRow, rowCount);
        WriteRows(sheet, centred, grid, firstRow, rowCount);
        if (firstRow + kTableRowsPerSheet >= grid.RowCount())
            break;
    }
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// ------------------------------------------------- speed

void BM_DirectXlsxwriter(benchmark::State& state)
{
    const GridData& grid = SharedArchive(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Direct.xlsx"));
    for (auto _ : state)
        if (!WriteDirectly(grid, path))
            state.SkipWithError("direct write failed");
    state.counters["file_kB"] = static_cast<double>(QFile(path).size()) / 1024;
}
BENCHMARK(BM_DirectXlsxwriter)->Arg(kSmallArchiveRows)->Arg(kArchiveRows)->Unit(benchmark::kMillisecond);

void BM_ExportWorkbook(benchmark::State& state)
{
    const GridData& grid = SharedArchive(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xlsx"));
    for (auto _ : state)
        if (!ExportThroughServer(grid, path))
            state.SkipWithError("export failed");
    state.counters["file_kB"] = static_cast<double>(QFile(path).size()) / 1024;
}
BENCHMARK(BM_ExportWorkbook)->Arg(kSmallArchiveRows)->Arg(kArchiveRows)->Unit(benchmark::kMillisecond);

template <class Write>
double Milliseconds(Write&& write)
{
    const auto start = std::chrono::steady_clock::now();
    write();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Both writers in turn within each iteration, so that a neighbour's load
// falls on both alike; the ratio is taken between the fastest runs of each.
// The iteration time reported is the export's.
void BM_ExportOverDirect(benchmark::State& state)
{
    const GridData& grid = SharedArchive(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    const QString exportPath = folder.filePath(QStringLiteral("Arhive.xlsx"));
    const QString directPath = folder.filePath(QStringLiteral("Direct.xlsx"));
    double fastestExport = 1e300;
    double fastestDirect = 1e300;
    for (auto _ : state) {
        fastestDirect = std::min(fastestDirect, Milliseconds([&] { WriteDirectly(grid, directPath); }));
        const double exportMs = Milliseconds([&] { ExportThroughServer(grid, exportPath); });
        fastestExport = std::min(fastestExport, exportMs);
        state.SetIterationTime(exportMs / 1000);
    }
    state.counters["export_ms"] = fastestExport;
    state.counters["direct_ms"] = fastestDirect;
    state.counters["ratio"] = fastestExport / fastestDirect;
}
BENCHMARK(BM_ExportOverDirect)->Arg(kSmallArchiveRows)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOverDirect)->Arg(kArchiveRows)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

void WriteCsv(const GridData& grid, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (int row = 0; row < grid.RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.ColCount(); ++col)
            cells << QLatin1Char('"') + grid.Cell(col, row) + QLatin1Char('"');
        file.write((cells.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    }
}

double ChildrenCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The same table as CSV, converted by LibreOffice headless into an .xlsx
// workbook: what a user without our export would run.
void BM_LibreOfficeConvertCsv(benchmark::State& state)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        state.SkipWithError("LibreOffice (soffice) is not installed: comparison skipped");
        return;
    }
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("Arhive.csv"));
    WriteCsv(SharedArchive(kArchiveRows), csv);
    const QStringList arguments = {QStringLiteral("-env:UserInstallation=file://") +
                                       folder.filePath(QStringLiteral("profile")),
                                   QStringLiteral("--headless"),
                                   QStringLiteral("--infilter=CSV:44,34,76,1"),
                                   QStringLiteral("--convert-to"),
                                   QStringLiteral("xlsx"),
                                   QStringLiteral("--outdir"),
                                   folder.path(),
                                   csv};
    // The first start of a fresh profile sets it up; that is not the conversion.
    QProcess::execute(soffice, arguments);
    const double cpuBefore = ChildrenCpuMilliseconds();
    for (auto _ : state) {
        if (QProcess::execute(soffice, arguments) != 0)
            state.SkipWithError("soffice failed");
    }
    state.counters["rows"] = kArchiveRows;
    // The work is done in child processes, which the CPU column does not see.
    state.counters["soffice_cpu_ms"] =
        (ChildrenCpuMilliseconds() - cpuBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LibreOfficeConvertCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

// ------------------------------------------------- memory

// In the child: the table is the program's own; the peak is measured from
// there, with the kernel's high-water mark reset just before the export.
// Prints the resident kilobytes before the table, before the export and at
// the export's peak.
int RunMemoryChild(int colCount, int rowCount)
{
    const long start = StatusKilobytes("VmRSS:");
    const GridData grid = colCount == 6 ? RegionalArchiveGrid(rowCount) : WideGrid(colCount, rowCount);
    QTemporaryDir folder;
    const long before = StatusKilobytes("VmRSS:");
    ResetPeakMemory();
    const bool exported = ExportThroughServer(grid, folder.filePath(QStringLiteral("a.xlsx")));
    const long peak = StatusKilobytes("VmHWM:");
    std::printf("%ld %ld %ld\n", start, before, peak);
    return exported ? 0 : 1;
}

// Peak resident memory while exporting a table of range(0) columns by
// range(1) rows, in a child process; the table's own share is what building
// it added.
void BM_ExportPeakMemory(benchmark::State& state)
{
    long start = 0;
    long before = 0;
    long peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(
            QString::fromLocal8Bit(selfPath),
            {QString::fromLatin1(kMemoryChildFlag), QString::number(state.range(0)), QString::number(state.range(1))});
        if (!child.waitForFinished(600000) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %ld", &start, &before, &peak) != 3)
            state.SkipWithError("memory child failed");
    }
    const double tableMB = (before - start) / 1024.0;
    state.counters["table_MB"] = tableMB;
    state.counters["peak_MB"] = peak / 1024.0;
    state.counters["export_peak_above_table_MB"] = (peak - before) / 1024.0;
    state.counters["above_table_per_table"] = tableMB > 0 ? (peak - before) / 1024.0 / tableMB : 0;
}
BENCHMARK(BM_ExportPeakMemory)
    ->ArgNames({"cols", "rows"})
    ->Args({6, kArchiveRows})
    ->Args({1000, 2})
    ->Args({5000, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    selfPath = argv[0];
    if (argc > 3 && std::strcmp(argv[1], kMemoryChildFlag) == 0)
        return RunMemoryChild(std::atoi(argv[2]), std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
