// The journal window on 1 000 000 measurements: opened to its first screen
// (set figure: 300 ms) and a filter changed (100 ms); its model's orders by
// value, material and notes, and its text filter, each with the count of
// all it finds (100 ms); SQLite.
#include "platform/PlatformServices.h"
#include "tests/journal/JournalSamples.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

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
    PlatformServices services; // boxes on standard error
    const JournalLocation& location = MillionJournal();
    for (auto _ : state) {
        TJournalWindow window(services, std::make_unique<Journal>(location));
        window.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.Model().rowCount());
    }
}
BENCHMARK(JournalWindowOpen)->Unit(benchmark::kMillisecond);

void JournalWindowFilter(benchmark::State& state)
{
    PlatformServices services; // boxes on standard error
    TJournalWindow window(services, std::make_unique<Journal>(MillionJournal()));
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

// A text typed into the window's text filter: the first page and the count
// of all it finds.
void JournalWindowTextFilter(benchmark::State& state)
{
    PlatformServices services; // boxes on standard error
    TJournalWindow window(services, std::make_unique<Journal>(MillionJournal()));
    window.show();
    QCoreApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        window.TextEdit->setText(QStringLiteral("ial %1").arg(turn++ % 20));
        window.ApplyFilter();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(JournalWindowTextFilter)->Unit(benchmark::kMillisecond);

// One measurement in a thousand with notes.
Journal& NotedJournal()
{
    static std::unique_ptr<Journal> journal;
    if (!journal) {
        journal = std::make_unique<Journal>(MillionJournal());
        JournalFilter every;
        for (qint64 id = 1; id <= kMeasurements; id += 1000)
            every.Ids.push_back(id);
        int i = 0;
        for (const JournalEntry& entry : journal->List(every))
            journal->SetNotes(entry.Id, QStringLiteral("образец %1: скол на углу").arg(i++));
    }
    return *journal;
}

void JournalModelSort(benchmark::State& state)
{
    JournalModel model(NotedJournal());
    const int column = static_cast<int>(state.range(0));
    bool descending = false;
    for (auto _ : state) {
        model.sort(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        benchmark::DoNotOptimize(model.FilteredCount());
        descending = !descending;
    }
    state.SetLabel(model.headerData(column, Qt::Horizontal).toString().toStdString());
}
BENCHMARK(JournalModelSort)
    ->Arg(JournalModel::ValueColumn)
    ->Arg(JournalModel::MaterialColumn)
    ->Arg(JournalModel::NotesColumn)
    ->Arg(JournalModel::NumberColumn)
    ->Unit(benchmark::kMillisecond);

// A text filter: a part of one material's name (one measurement in 20),
// of every name, of notes only, of nothing; the first page and the count.
void JournalModelText(benchmark::State& state)
{
    JournalModel model(NotedJournal());
    const QString texts[] = {QStringLiteral("terial 7"), QStringLiteral("Мат"), QStringLiteral("скол"),
                             QStringLiteral("нет такого")};
    JournalFilter filter;
    filter.Text = texts[state.range(0)];
    long long found = 0;
    for (auto _ : state) {
        model.SetFilter(filter);
        found = model.FilteredCount();
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(JournalModelText)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
