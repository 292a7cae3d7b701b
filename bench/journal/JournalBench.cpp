// The journal's set figures, on SQLite and on a PostgreSQL server the
// program starts itself (Unix socket, the server's default durability):
//   import of 131 070 new measurements: SQLite ≤ 1 s, PostgreSQL ≤ 3 s;
//   the same import again, all known: ≤ 1 s;
//   the history's share of an import of 131 070: with its entry (the rows
//   read back and digested, the entry hashed and written) at most 1.1 times
//   the same import's data path without it;
//   a list filtered by material and days from 1 000 000 measurements, first
//   100 rows: ≤ 50 ms; SQLite's file ≤ 120 bytes per measurement;
//   10 000 measurements withdrawn and put back;
//   verify over 1 000 000 measurements and 100 000 history entries: ≤ 5 s;
//   the journal window's pages of 256 rows in each order, the first and one
//   after row 900 000 (as fast as the first), and a text filter's (within
//   the window's 100 ms for a filter change).

#include "journal/HistoryLog.h"
#include "journal/Journal.h"
#include "journal/JournalConnection.h"
#include "journal/JournalImport.h"
#include "journal/JournalVerify.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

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
    const QString text =
        postgres ? Server().Uri(Server().NewDatabase()) : Folder().filePath(QStringLiteral("j%1.sqlite").arg(++count));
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double OwnCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The runs of one kind of import: wall and this process's processor time, in ms.
struct ImportRuns {
    std::vector<double> wall;
    std::vector<double> cpu;
};

// An import of 131 070 new measurements into a new journal; closing the
// journal is not the import's. False where not all were new.
bool TimedImport(bool postgres, const Measurements& archive, ImportHistory history, ImportRuns& runs)
{
    auto journal = NewJournal(postgres);
    QElapsedTimer timer;
    const double cpu = OwnCpuMs();
    timer.start();
    const ImportCount count = ImportInto(*journal, archive, {}, history);
    runs.wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    runs.cpu.push_back(OwnCpuMs() - cpu);
    return count.Added == kArchive;
}

// The same import with its history entry and without, taken in turns (the
// order swapped each time, so a machine's load drifting in between weighs on
// both alike); the time is the import's with its entry, the counters the
// medians of each, their ratio, and the ratios of the fastest runs and of
// the least processor time (this process's: the server's on PostgreSQL is
// not in it), the steadier on a shared machine.
void BM_ImportHistoryShare(benchmark::State& state)
{
    const Measurements archive = SampleArchive(1, kArchive, 13);
    ImportRuns with;
    ImportRuns without;
    for (auto _ : state) {
        const bool withFirst = with.wall.size() % 2 == 0;
        bool all = true;
        if (!withFirst)
            all = TimedImport(Postgres(state), archive, ImportHistory::NotRecorded, without);
        all = TimedImport(Postgres(state), archive, ImportHistory::Recorded, with) && all;
        if (withFirst)
            all = TimedImport(Postgres(state), archive, ImportHistory::NotRecorded, without) && all;
        if (!all)
            state.SkipWithError("not all new");
        state.SetIterationTime(with.wall.back() / 1e3);
    }
    const auto least = [](const std::vector<double>& values) {
        return *std::min_element(values.begin(), values.end());
    };
    state.counters["with_ms"] = Median(with.wall);
    state.counters["without_ms"] = Median(without.wall);
    state.counters["ratio"] = Median(with.wall) / Median(without.wall);
    state.counters["fastest_ratio"] = least(with.wall) / least(without.wall);
    state.counters["cpu_ratio"] = least(with.cpu) / least(without.cpu);
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_ImportHistoryShare)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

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
        const qint64 file = QFileInfo(path).size();
        const qint64 log = QFileInfo(path + QStringLiteral("-wal")).size();
        state.counters["bytes_per_measurement"] = static_cast<double>(file + log) / journal.Count();
        state.counters["of_them_log"] = static_cast<double>(log) / journal.Count();
    }
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_FilteredListFirst100)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A selection of 10 000 measurements withdrawn from a read's 131 070 and put
// back (the journal window's withdrawal and its putting back), each with its
// 10 000 history entries.
void BM_WithdrawAndPutBack(benchmark::State& state)
{
    auto journal = NewJournal(Postgres(state));
    journal->Import(SampleArchive(1, kArchive, 13), {});
    JournalFilter every;
    every.Limit = 10000;
    std::vector<qint64> ids;
    for (const JournalEntry& entry : journal->List(every))
        ids.push_back(entry.Id);
    JournalSample sample;
    sample.Name = sample.SampleId = QStringLiteral("s");
    sample.Material = QStringLiteral("Газобетон D500");
    sample.Operator = QStringLiteral("Иванов И. И.");
    sample.Received = QDate(2024, 2, 28);
    journal->AddSample(sample, ids);
    QElapsedTimer timer;
    double withdraw = 0;
    for (auto _ : state) {
        timer.start();
        journal->Withdraw(ids, QStringLiteral("bench"));
        withdraw += static_cast<double>(timer.nsecsElapsed()) / 1e6;
        journal->PutBack(ids, QStringLiteral("bench"));
    }
    state.counters["withdraw_ms"] = withdraw / static_cast<double>(state.iterations());
    if (journal->Count() != kArchive)
        state.SkipWithError("not all back");
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_WithdrawAndPutBack)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The million measurements' journal with 100 000 history entries more: 50 000
// measurements withdrawn and put back, an entry each, as Withdraw and PutBack
// write them (the chain made by the journal's own writer), written at once
// without the withdrawals' rows, which end as they began: none. What the
// imports leave on top of them is seconds on their own.
void AddWithdrawalsHistory(Journal& journal)
{
    const QJsonObject in{{QStringLiteral("withdrawn"), false}};
    const QJsonObject out{{QStringLiteral("withdrawn"), true}};
    std::vector<HistoryChange> changes;
    for (const QString& kind : {HistoryKind::Withdraw, HistoryKind::PutBack})
        for (qint64 id = 1; id <= kMillion; id += kMillion / 50000)
            changes.push_back({kind, MeasurementSubject(id), kind == HistoryKind::Withdraw ? in : out,
                               kind == HistoryKind::Withdraw ? out : in, QStringLiteral("bench")});
    const JournalConnection& c = ConnectionOf(journal);
    c.Change([&] { AppendHistory(c, changes); });
}

void BM_Verify(benchmark::State& state)
{
    QElapsedTimer made;
    made.start();
    QString path;
    Journal& journal = MillionJournal(Postgres(state), path);
    const double imported = static_cast<double>(made.restart()) / 1e3;
    static bool withHistory[2] = {false, false};
    if (!std::exchange(withHistory[Postgres(state) ? 1 : 0], true))
        AddWithdrawalsHistory(journal);
    const double history = static_cast<double>(made.elapsed()) / 1e3;
    JournalVerification verification;
    for (auto _ : state)
        verification = VerifyJournal(journal);
    if (!verification.Good())
        state.SkipWithError(VerificationSummary(verification).toStdString().c_str());
    state.counters["entries"] = static_cast<double>(verification.Entries);
    state.counters["measurements"] = static_cast<double>(verification.Measurements);
    state.counters["imports_s"] = imported;
    state.counters["history_s"] = history;
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_Verify)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A thousand of the million measurements with notes, one in a thousand.
void AddNotes(Journal& journal)
{
    static bool added[2] = {false, false};
    bool& done = added[journal.Location().Kind == JournalKind::Postgres ? 1 : 0];
    if (done)
        return;
    done = true;
    JournalFilter every;
    for (qint64 id = 1; id <= kMillion; id += 1000)
        every.Ids.push_back(id);
    int i = 0;
    for (const JournalEntry& entry : journal.List(every))
        journal.SetNotes(entry.Id, QStringLiteral("образец %1: скол на углу").arg(i++));
}

const JournalColumn kOrders[] = {JournalColumn::Moment, JournalColumn::Number, JournalColumn::Material,
                                 JournalColumn::Value, JournalColumn::Notes};
const char* const kOrderNames[] = {"moment", "number", "material", "value", "notes"};

// A page of the window in an order: the first (range 2 = 0) or the one after
// row 900 000 (1), descending where range 3 is 1.
void BM_Page(benchmark::State& state)
{
    QString path;
    Journal& journal = MillionJournal(Postgres(state), path);
    AddNotes(journal);
    JournalFilter page;
    page.Order = {kOrders[state.range(1)], state.range(3) == 1};
    page.Limit = 256;
    if (state.range(2) == 1) {
        JournalFilter row = page;
        row.Limit = 1;
        row.Offset = 900000 - 1;
        const auto anchor = journal.List(row);
        if (anchor.size() != 1) {
            state.SkipWithError("no row 900 000");
            return;
        }
        page.After = std::make_shared<const JournalEntry>(anchor.front());
    }
    for (auto _ : state) {
        const auto entries = journal.List(page);
        if (entries.size() != 256)
            state.SkipWithError("not 256 rows");
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetLabel(QStringLiteral("%1 %2%3%4")
                       .arg(QLatin1String(Postgres(state) ? "postgresql" : "sqlite"),
                            QLatin1String(kOrderNames[state.range(1)]),
                            QLatin1String(state.range(2) == 1 ? " after row 900000" : " first"),
                            QLatin1String(state.range(3) == 1 ? " descending" : ""))
                       .toStdString());
}
BENCHMARK(BM_Page)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}, {0, 1}, {0}})
    ->Args({0, 3, 0, 1})
    ->Args({0, 4, 0, 1})
    ->Args({1, 3, 0, 1})
    ->Args({1, 4, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A text filter's first page and its count: a part of a material's name
// (one measurement in 13), of notes only (one in a thousand), of nothing,
// of every name.
void BM_TextFilter(benchmark::State& state)
{
    QString path;
    Journal& journal = MillionJournal(Postgres(state), path);
    AddNotes(journal);
    const QString texts[] = {QStringLiteral("terial 7"), QStringLiteral("скол"), QStringLiteral("нет такого"),
                             QStringLiteral("terial")};
    JournalFilter filter;
    filter.Text = texts[state.range(1)];
    filter.Limit = 256;
    long long count = 0;
    for (auto _ : state) {
        const auto entries = journal.List(filter);
        count = journal.Count(filter);
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["found"] = static_cast<double>(count);
    state.SetLabel(Postgres(state) ? "postgresql" : "sqlite");
}
BENCHMARK(BM_TextFilter)->ArgsProduct({{0, 1}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
