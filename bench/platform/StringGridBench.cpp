// What an archive of 131 070 records costs the table widget: the time to hand
// a filled grid to the views, and the memory the views add to the strings.

#include "platform/StringGrid.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int kRecords = 131070;

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void FillArchive(GridData& data)
{
    data.SetColCount(6);
    data.SetRowCount(kRecords + 1);
    for (int row = 1; row <= kRecords; ++row) {
        data.SetCell(0, row, QString::number(row));
        data.SetCell(1, row, QStringLiteral("Пенополистирол"));
        data.SetCell(2, row, QStringLiteral("0.03 - 2.00"));
        data.SetCell(3, row, QStringLiteral("0.0345"));
        data.SetCell(4, row, QStringLiteral("01.06.2017"));
        data.SetCell(5, row, QStringLiteral("12:00:00"));
    }
}

// Filling the cells and the one reset that shows them.
void BM_ShowArchiveIn(benchmark::State& state)
{
    long viewsKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<TStringGrid>();
        grid->resize(684, 163);
        grid->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        FillArchive(grid->Data());
        const long before = ResidentKiB();
        grid->FlushChanges();
        QCoreApplication::processEvents();
        viewsKiB = ResidentKiB() - before;
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["views_KiB"] = static_cast<double>(viewsKiB);
}
BENCHMARK(BM_ShowArchiveIn)->Unit(benchmark::kMillisecond)->Iterations(3);

// A header-click sort of the whole table changes every cell: one repaint.
void BM_RepaintAfterEveryCellChanged(benchmark::State& state)
{
    TStringGrid grid;
    grid.resize(684, 163);
    grid.show();
    FillArchive(grid.Data());
    grid.FlushChanges();
    for (auto _ : state) {
        for (int row = 1; row < kRecords; row += 2)
            grid.Data().SwapRows(row, row + 1);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RepaintAfterEveryCellChanged)->Unit(benchmark::kMillisecond);

} // namespace
