// The journal window on 1 000 000 measurements: opened to its first screen
// (set figure: 300 ms) and a filter changed (100 ms); SQLite.
#include "tests/journal/JournalSamples.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMeasurements = 1000000;

const JournalLocation& MillionJournal()
{
    static QTemporaryDir folder;
    static JournalLocation location;
    if (location.Path.isEmpty()) {
        QString error;
        ParseJournalLocation(folder.filePath(QStringLiteral("journal.sqlite")), location, error);
        Journal journal(location);
        for (int first = 0; first < kMeasurements; first += 100000)
            journal.Import(SampleArchive(first, 100000, 20), {});
    }
    return location;
}

void JournalWindowOpen(benchmark::State& state)
{
    const JournalLocation& location = MillionJournal();
    for (auto _ : state) {
        TJournalWindow window(std::make_unique<Journal>(location));
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.Model().rowCount());
    }
}
BENCHMARK(JournalWindowOpen)->Unit(benchmark::kMillisecond);

void JournalWindowFilter(benchmark::State& state)
{
    TJournalWindow window(std::make_unique<Journal>(MillionJournal()));
    window.show();
    QCoreApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        window.MaterialEdit->setText(QStringLiteral("Material %1").arg(turn++ % 20));
        window.ApplyFilter();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(JournalWindowFilter)->Unit(benchmark::kMillisecond);

} // namespace
