// Speed and memory of the archive table's sort and project file on a full
// archive: 131 070 records in the six-column layout; and the sort by value of
// tables whose keys stand against its pivot rule, beside the same keys shuffled.

#include "platform/GridData.h"
#include "platform/Locale.h"
#include "tables/Archive.h"
#include "tables/ArchiveSort.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>

namespace {

constexpr int kRecords = 131070;

// As the archive read fills it: record numbers, material names (Russian, as
// the meter's table holds them), ranges, four-decimal values, dates in runs as
// measurements come day by day, times.
GridData MakeArchive()
{
    std::mt19937 random(42);
    GridData table(6, kRecords + 1);
    const QStringList header = ArchiveHeaders(0);
    for (int col = 0; col < header.size(); ++col)
        table.SetCell(col, 0, header[col]);
    const QStringList materials = {"Газобетон D500", "Кирпич керамический", "Пенополистирол", "Минвата",
                                   "Бетон тяжёлый",  "Дерево сосна",        "Пеностекло",     "Гипсокартон",
                                   "Керамзит",       "Пенобетон D600",      "Объект 11",      "Объект 12",
                                   "Объект 13",      "Объект 14",           "Объект 15",      "Объект 16",
                                   "Объект 17",      "Объект 18",           "Объект 19",      "Объект 20"};
    const QStringList ranges = {FormatFloat("0.00", 0.03) + " - " + FormatFloat("0.00", 2.0),
                                FormatFloat("0.00", 0.1) + " - " + FormatFloat("0.00", 5.0)};
    QDate date(2016, 12, 12);
    for (int r = 1; r <= kRecords; ++r) {
        if (r % 40 == 0)
            date = date.addDays(1);
        table.SetCell(0, r, QString::number(r));
        table.SetCell(1, r, materials[static_cast<int>(random() % materials.size())]);
        table.SetCell(2, r, ranges[static_cast<int>(random() % 2)]);
        table.SetCell(3, r, FormatFloat("0.0000", 0.02 + (random() % 19800) / 10000.0));
        table.SetCell(4, r, FormatShortDate(date));
        table.SetCell(5, r, FormatLongTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(random() % 86400) * 1000)));
    }
    return table;
}

struct Setup {
    Setup()
    {
        Formats().DecimalSeparator = QLatin1Char(',');
        Formats().CollationLocale = QStringLiteral("ru_RU");
        archive = MakeArchive();
        path = dir.filePath("Arhive.tl");
        SaveProject(archive, path);
    }
    GridData archive;
    QTemporaryDir dir;
    QString path;
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Heap in use and resident size before and after loading the archive into a
// fresh table; run first, before the other benchmarks churn the heap.
void BM_TableMemory(benchmark::State& state)
{
    const QString path = Shared().path;
    Shared().archive = GridData(); // only the loaded table remains
    malloc_trim(0);
    for (auto _ : state) {
        const size_t heapBefore = mallinfo2().uordblks;
        const long rssBefore = ResidentKiB();
        GridData table(6, 9);
        LoadProject(table, path);
        state.counters["heap_MB"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / 1e6;
        state.counters["rss_delta_MB"] = static_cast<double>(ResidentKiB() - rssBefore) / 1024.0;
        state.counters["rss_total_MB"] = static_cast<double>(ResidentKiB()) / 1024.0;
        state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / 1e6;
        Shared().archive = std::move(table);
    }
}
BENCHMARK(BM_TableMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<GridData>(6, 9);
        state.ResumeTiming();
        LoadProject(*table, Shared().path);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

// What "Open Project" does with the file: the table and its typed archive
// (the texts read into measurements once, the rows tagged).
void BM_LoadProjectArchive(benchmark::State& state)
{
    Shared();
    std::size_t measurements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<GridData>(6, 9);
        state.ResumeTiming();
        auto archive = std::make_unique<Archive>(LoadProjectArchive(*table, Shared().path));
        state.PauseTiming();
        measurements = archive->Taken.size();
        archive.reset();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["measurements"] = static_cast<double>(measurements);
}
BENCHMARK(BM_LoadProjectArchive)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State& state)
{
    const QString path = Shared().dir.filePath("Saved.tl");
    for (auto _ : state)
        SaveProject(Shared().archive, path);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void SortBench(benchmark::State& state, int column)
{
    Shared();
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<GridData>(Shared().archive);
        state.ResumeTiming();
        SortByColumn(*table, column, 1);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

void BM_SortByValue(benchmark::State& state)
{
    SortBench(state, 3);
}
BENCHMARK(BM_SortByValue)->Unit(benchmark::kMillisecond);

void BM_SortByMaterial(benchmark::State& state)
{
    SortBench(state, 1);
}
BENCHMARK(BM_SortByMaterial)->Unit(benchmark::kMillisecond);

void BM_SortByTime(benchmark::State& state)
{
    SortBench(state, 5);
}
BENCHMARK(BM_SortByTime)->Unit(benchmark::kMillisecond);

// Keys that make the middle-pivot quicksort split one row off per partition:
// the middle element of every segment it partitions is the segment's smallest
// key. Made by replaying those partitions on row positions: the pivot of
// [l, r] ends up at l, the row that stood at l takes its place, and the next
// partition is that of [l + 1, r].
std::vector<int> KeysAgainstMiddlePivot(int count)
{
    std::vector<int> rowAt(count);
    std::iota(rowAt.begin(), rowAt.end(), 0);
    std::vector<int> keys(count);
    for (int left = 0, right = count - 1; left <= right; ++left) {
        const int middle = left + (right - left) / 2;
        keys[rowAt[middle]] = left;
        std::swap(rowAt[left], rowAt[middle]);
    }
    return keys;
}

// Rising to the middle and falling again, each key twice: the middle pivot is
// the largest key of every segment.
std::vector<int> OrganPipeKeys(int count)
{
    std::vector<int> keys(count);
    for (int i = 0; i < count; ++i)
        keys[i] = std::min(i, count - 1 - i);
    return keys;
}

std::vector<int> ShuffledKeys(int count)
{
    std::vector<int> keys(count);
    std::iota(keys.begin(), keys.end(), 0);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    return keys;
}

// Only the record number and the value are filled: the sort reads one column.
GridData ValueTable(const std::vector<int>& keys)
{
    GridData table(6, static_cast<int>(keys.size()) + 1);
    const QStringList header = ArchiveHeaders(0);
    for (int col = 0; col < header.size(); ++col)
        table.SetCell(col, 0, header[col]);
    for (int r = 0; r < static_cast<int>(keys.size()); ++r) {
        table.SetCell(0, r + 1, QString::number(r + 1));
        table.SetCell(3, r + 1, FormatFixed(keys[r] / 10000.0, 4));
    }
    return table;
}

void SortValuesBench(benchmark::State& state, std::vector<int> (*makeKeys)(int))
{
    const GridData original = ValueTable(makeKeys(static_cast<int>(state.range(0))));
    SortReport report;
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<GridData>(original);
        state.ResumeTiming();
        report = SortByColumn(*table, 3, 1);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["merge_sorted_segments"] = report.MergeSortedSegments;
}

BENCHMARK_CAPTURE(SortValuesBench, shuffled, ShuffledKeys)->Arg(131069)->Arg(600000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortValuesBench, against_middle_pivot, KeysAgainstMiddlePivot)
    ->Arg(131069)
    ->Arg(600000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortValuesBench, organ_pipe, OrganPipeKeys)->Arg(131070)->Arg(600000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
