// Peak memory of opening a project file, against the file's own size: a real
// archive, and files that are valid but far beyond any table of the meter
// (50 million empty columns; one cell of 160 MiB), which must be refused
// before anything is allocated for them. Each file is opened in a child
// process of its own, so the kernel's high-water mark belongs to that open.

#include "bench/support/ProcessStatus.h"
#include "platform/Exceptions.h"
#include "platform/GridData.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* kOpenChildFlag = "--open-in-child";
const char* selfPath = nullptr;

// Prints the resident size before the open and the peak during it.
int OpenInChild(const char* path)
{
    GridData table(6, 9);
    const long before = StatusKilobytes("VmRSS:");
    ResetPeakMemory();
    try {
        LoadProject(table, QString::fromLocal8Bit(path));
    } catch (const Exception&) {
        // Refused: the figure shows what the refusal cost.
    }
    std::printf("%ld %ld\n", before, StatusKilobytes("VmHWM:"));
    return 0;
}

QByteArray Int32(std::int32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A six-column archive of `records` rows as a read leaves it.
void WriteArchive(const QString& path, int records)
{
    QByteArray bytes = Int32(6) + Int32(records + 1);
    const char* header[] = {"\xB9", "Material", "Range", "Value", "Date", "Time"};
    for (int col = 0; col < 6; ++col) {
        bytes += Int32(static_cast<std::int32_t>(std::strlen(header[col]))) + header[col];
        for (int row = 1; row <= records; ++row) {
            QByteArray cell;
            switch (col) {
            case 0:
                cell = QByteArray::number(row);
                break;
            case 1:
                cell = "Material " + QByteArray::number(row % 20 + 1);
                break;
            case 2:
                cell = "0.03 - 2.00";
                break;
            case 3:
                cell = "0." + QByteArray::number(1000 + row % 9000);
                break;
            case 4:
                cell = "17.05.2016";
                break;
            default:
                cell = "12:" + QByteArray::number(10 + row % 50) + ":07";
                break;
            }
            bytes += Int32(static_cast<std::int32_t>(cell.size())) + cell;
        }
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Counts, one first cell of firstCellBytes, every other cell empty; the
// long cell's bytes are a hole of a sparse file.
void WriteSparse(const QString& path, std::int32_t cols, std::int32_t rows, std::int32_t firstCellBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(Int32(cols) + Int32(rows) + Int32(firstCellBytes));
    file.resize(12 + qint64(firstCellBytes) + 4 * (qint64(cols) * rows - 1));
}

void MeasureOpen(benchmark::State& state, const QString& path)
{
    long before = 0;
    long peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QString::fromLocal8Bit(selfPath), {QString::fromLatin1(kOpenChildFlag), path});
        if (!child.waitForFinished(600000) || child.exitCode() != 0 ||
            std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld", &before, &peak) != 2)
            state.SkipWithError("open child failed");
    }
    const double fileMB = static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["file_MB"] = fileMB;
    state.counters["open_peak_above_start_MB"] = (peak - before) / 1024.0;
    state.counters["peak_per_file_byte"] = fileMB > 0 ? (peak - before) / 1024.0 / fileMB : 0.0;
}

void BM_OpenFullArchive(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("archive.tl"));
    WriteArchive(path, 131070);
    MeasureOpen(state, path);
}
BENCHMARK(BM_OpenFullArchive)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenFiftyMillionEmptyColumns(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("columns.tl"));
    WriteSparse(path, 50000000, 1, 0);
    MeasureOpen(state, path);
}
BENCHMARK(BM_OpenFiftyMillionEmptyColumns)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenOneCellOf160MiB(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cell.tl"));
    WriteSparse(path, 6, 4, 160 * 1024 * 1024);
    MeasureOpen(state, path);
}
BENCHMARK(BM_OpenOneCellOf160MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The largest table the limits let through with short cells: 256 columns of
// 4096 rows.
void BM_OpenWidestAllowedTable(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.tl"));
    WriteSparse(path, kMaxProjectColumns, 4096, 0);
    MeasureOpen(state, path);
}
BENCHMARK(BM_OpenWidestAllowedTable)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    selfPath = argv[0];
    if (argc > 2 && std::strcmp(argv[1], kOpenChildFlag) == 0)
        return OpenInChild(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
