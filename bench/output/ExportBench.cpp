// Workbook export of a full two-sheet archive (131 070 rows x 6 columns):
// our export against LibreOffice converting the same table from CSV, and the
// export's peak memory above what the program already holds, measured in a
// child process of its own.

#include "SpreadsheetExport.h"
#include "XlsxServer.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kArchiveRows = 131070;
const char* const kMemoryChildFlag = "--export-memory-child";
const char* selfPath = nullptr;

GridData ArchiveGrid()
{
    GridData grid(6, kArchiveRows);
    const QStringList headers = {QStringLiteral("№"), QStringLiteral("Материал"), QStringLiteral("Диапазон, Вт/(м*К)"),
                                 QStringLiteral("Величина, Вт/(м*К)"), QStringLiteral("Дата"), QStringLiteral("Время")};
    for (int col = 0; col < 6; ++col)
        grid.SetCell(col, 0, headers[col]);
    for (int row = 1; row < kArchiveRows; ++row) {
        grid.SetCell(0, row, QString::number(row));
        grid.SetCell(1, row, QStringLiteral("Объект %1").arg(row % 20 + 1));
        grid.SetCell(2, row, QStringLiteral("0.03 - 2.00"));
        grid.SetCell(3, row, QStringLiteral("0.%1").arg(row % 10000, 4, 10, QLatin1Char('0')));
        grid.SetCell(4, row, QStringLiteral("%1.05.2016").arg(row % 28 + 1, 2, 10, QLatin1Char('0')));
        grid.SetCell(5, row, QStringLiteral("12:%1:07").arg(row % 60, 2, 10, QLatin1Char('0')));
    }
    return grid;
}

const GridData& SharedGrid()
{
    static const GridData grid = ArchiveGrid();
    return grid;
}

ExportServices Services()
{
    static XlsxServerFactory server;
    return {&server, [](const QString& text, const QString&) { std::fprintf(stderr, "%s\n", qPrintable(text)); }};
}

void BM_ExportWorkbook(benchmark::State& state)
{
    const GridData& grid = SharedGrid();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Arhive.xlsx"));
    for (auto _ : state) {
        if (!ExportGridToExcel(grid, QStringLiteral("Archive of measurements "), path, Services()))
            state.SkipWithError("export failed");
    }
    state.counters["rows"] = kArchiveRows;
    state.counters["file_kB"] = static_cast<double>(QFile(path).size()) / 1024;
}
BENCHMARK(BM_ExportWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    WriteCsv(SharedGrid(), csv);
    const QStringList arguments = {
        QStringLiteral("-env:UserInstallation=file://") + folder.filePath(QStringLiteral("profile")),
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

long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    return -1;
}

// In the child: the table is the program's own; the peak is measured from
// there, with the kernel's high-water mark reset just before the export.
int RunMemoryChild()
{
    const GridData grid = ArchiveGrid();
    QTemporaryDir folder;
    const long before = StatusKilobytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    const bool exported =
        ExportGridToExcel(grid, QStringLiteral("Archive of measurements "), folder.filePath(QStringLiteral("a.xlsx")), Services());
    const long peak = StatusKilobytes("VmHWM:");
    std::printf("%ld %ld\n", before, peak);
    return exported ? 0 : 1;
}

void BM_ExportPeakMemory(benchmark::State& state)
{
    long before = 0;
    long peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QString::fromLocal8Bit(selfPath), {QString::fromLatin1(kMemoryChildFlag)});
        if (!child.waitForFinished(600000) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld", &before, &peak) != 2)
            state.SkipWithError("memory child failed");
    }
    state.counters["table_MB"] = before / 1024.0;
    state.counters["export_peak_above_table_MB"] = (peak - before) / 1024.0;
}
BENCHMARK(BM_ExportPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    selfPath = argv[0];
    if (argc > 1 && std::strcmp(argv[1], kMemoryChildFlag) == 0)
        return RunMemoryChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
