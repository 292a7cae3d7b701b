// The journal's set figures, on SQLite and on a PostgreSQL server the
// program starts itself (Unix socket, the server's default durability):
//   import of 131 070 new measurements: SQLite ≤ 1 s, PostgreSQL ≤ 3 s;
//   the same import again, all known: ≤ 1 s;
//   a list filtered by material and days from 1 000 000 measurements, first
//   100 rows: ≤ 50 ms; SQLite's file ≤ 120 bytes per measurement.

#include "journal/Journal.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kArchive = 131070;
constexpr int kMillion = 1000000;

PostgresServer& Server()
{
    static PostgresServer server(false);
    return server;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

bool Postgres(const benchmark::State& state)
{
    return state.range(0) == 1;
}

std::unique_ptr<Journal> NewJournal(bool postgres)
{
    static int count = 0;
    const QString text = postgres ? Server().Uri(Server().NewDatabase())
                                  : Folder().filePath(QStringLiteral("j%1.sqlite").arg(++count));
    JournalLocation location;
    QString error;
    ParseJournalLocation(text, location, error);
    return std::make_unique<Journal>(location);
}

void BM_ImportNew(benchmark::State& state)
{
    const Measurements archive = SampleArchive(1, kArchive, 13);
    for (auto _ : state) {
        state.PauseTiming();
        auto journal = NewJournal(Postgres(state));
        state.ResumeTiming();
        const ImportCount count = journal->Import(archive, {});
        if (count.Added != kArchive)
            state.SkipWithError("not all new");
        // Closing (SQLite's checkpoint of the write-ahead log into the file)
        // is the next program's or the next import's, not this import's.
        state.PauseTiming();
        journal.reset();
        state.ResumeTiming();
    }
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_ImportNew)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportAgain(benchmark::State& state)
{
    const Measurements archive = SampleArchive(1, kArchive, 13);
    auto journal = NewJournal(Postgres(state));
    journal->Import(archive, {});
    for (auto _ : state) {
        const ImportCount count = journal->Import(archive, {});
        if (count.Known != kArchive)
            state.SkipWithError("not all known");
    }
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_ImportAgain)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million measurements of 13 materials over about two years.
Journal& MillionJournal(bool postgres, QString& path)
{
    static std::unique_ptr<Journal> journals[2];
    static QString paths[2];
    auto& journal = journals[postgres ? 1 : 0];
    if (!journal) {
        journal = NewJournal(postgres);
        for (int first = 0; first < kMillion; first += kArchive)
            journal->Import(SampleArchive(first, std::min(kArchive, kMillion - first), 13), {});
        paths[postgres ? 1 : 0] = journal->Location().Path;
    }
    path = paths[postgres ? 1 : 0];
    return *journal;
}

void BM_FilteredListFirst100(benchmark::State& state)
{
    QString path;
    Journal& journal = MillionJournal(Postgres(state), path);
    JournalFilter filter;
    filter.Material = QStringLiteral("Material 7");
    filter.From = QDate(2024, 9, 1);
    filter.To = QDate(2025, 3, 1);
    filter.Limit = 100;
    for (auto _ : state) {
        const auto entries = journal.List(filter);
        if (entries.size() != 100)
            state.SkipWithError("not 100 rows");
        benchmark::DoNotOptimize(entries.data());
    }
    if (!Postgres(state)) {
        const qint64 bytes = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
        state.counters["bytes_per_measurement"] = static_cast<double>(bytes) / journal.Count();
    }
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_FilteredListFirst100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
