// Speed and memory of the archive table's sort and project file on a full
// archive: 131 070 records in the six-column layout.

#include "ArchiveSort.h"
#include "GridData.h"
#include "Globals.h"
#include "Locale.h"
#include "MainTexts.h"
#include "ProjectFile.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <random>
#include <string>

namespace {

// Data rows only: the table has one more row, row 0, for the header.
constexpr int kRecords = 131070;

// As the archive read fills it: record numbers, material names (Russian, as
// the meter's table holds them), ranges, four-decimal values, dates in runs as
// measurements come day by day, times.
GridData MakeArchive()
{
    // A fixed seed builds the same table on every run, so timings can be compared.
    std::mt19937 random(42);
    GridData table(6, kRecords + 1);
    const QStringList header = ArchiveHeaders(0);
    for (int col = 0; col < header.size(); ++col)
        table.SetCell(col, 0, header[col]);
    const QStringList materials = {"Газобетон D500", "Кирпич керамический", "Пенополистирол", "Минвата",
                                   "Бетон тяжёлый",  "Дерево сосна",       "Пеностекло",     "Гипсокартон",
                                   "Керамзит",       "Пенобетон D600",     "Объект 11",      "Объект 12",
                                   "Объект 13",      "Объект 14",          "Объект 15",      "Объект 16",
                                   "Объект 17",      "Объект 18",          "Объект 19",      "Объект 20"};
    const QStringList ranges = {FormatFloat("0.00", 0.03) + " - " + FormatFloat("0.00", 2.0),
                                FormatFloat("0.00", 0.1) + " - " + FormatFloat("0.00", 5.0)};
    QDate date(2016, 12, 12);
    for (int r = 1; r <= kRecords; ++r) {
        // The date moves on at each 40th record: records 1–39 share the first date, 40–79 the
        // next, and so on to about 3 277 days.
        if (r % 40 == 0)
            date = date.addDays(1);
        table.SetCell(0, r, QString::number(r));
        table.SetCell(1, r, materials[static_cast<int>(random() % materials.size())]);
        table.SetCell(2, r, ranges[static_cast<int>(random() % 2)]);
        // Values run from 0.02 + 0/10000 = 0.0200 up to 0.02 + 19799/10000 = 1.9999.
        table.SetCell(3, r, FormatFloat("0.0000", 0.02 + (random() % 19800) / 10000.0));
        table.SetCell(4, r, FormatShortDate(date));
        // A random whole second, 0 to 86 399, is turned into milliseconds since midnight.
        table.SetCell(5, r, FormatLongTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(random() % 86400) * 1000)));
    }
    return table;
}

struct Setup {
    Setup()
    {
        // These are set before the table is made, so the formatting and the sorts below use a
        // decimal comma and Russian order.
        Formats().DecimalSeparator = QLatin1Char(',');
        Formats().CollationLocale = QStringLiteral("ru_RU");
        NewGeneration = 0;
        archive = MakeArchive();
        path = dir.filePath("Arhive.tl");
        // The file is saved once, and BM_TableMemory and BM_LoadProject both read it.
        SaveProject(archive, path);
    }
    GridData archive;
    QTemporaryDir dir;
    QString path;
};

Setup& Shared()
{
    // A function-local static builds the table and file once, on first use, and every benchmark
    // shares them.
    static Setup setup;
    return setup;
}

long ResidentKiB()
{
    // Reads the resident size from Linux's /proc, or gives 0 where no VmRSS line is found.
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
    // The shared archive is dropped and the freed heap trimmed, so the figures cover only the
    // table loaded below.
    Shared().archive = GridData(); // only the loaded table remains
    malloc_trim(0);
    for (auto _ : state) {
        // uordblks is the heap bytes in use, so the difference is what loading allocated.
        const size_t heapBefore = mallinfo2().uordblks;
        const long rssBefore = ResidentKiB();
        GridData table(6, 9);
        LoadProject(table, path);
        state.counters["heap_MB"] = static_cast<double>(mallinfo2().uordblks - heapBefore) / 1e6;
        state.counters["rss_delta_MB"] = static_cast<double>(ResidentKiB() - rssBefore) / 1024.0;
        state.counters["rss_total_MB"] = static_cast<double>(ResidentKiB()) / 1024.0;
        state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / 1e6;
        // The loaded table becomes the shared archive that the save and sort benchmarks use later.
        Shared().archive = std::move(table);
    }
}
BENCHMARK(BM_TableMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        // Making and freeing the table are left out of the timing; only LoadProject is counted.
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

void BM_SaveProject(benchmark::State& state)
{
    // Saving goes to a separate file, so Arhive.tl stays as the load benchmarks expect it.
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
        // A fresh copy for each iteration means every sort starts from the same unsorted order;
        // the copying itself is not timed.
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
    // Column 3 holds the four-decimal values, column 1 the materials and column 5 the times.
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

} // namespace

BENCHMARK_MAIN();
