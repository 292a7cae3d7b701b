// A sample's test report of 2 000 measurements (set figures):
//   the draft (its content gathered from the journal, the figures, the PDF):
//   ≤ 0.5 s, Russian and English;
//   the report issued (the content gathered from the journal and frozen, the
//   number taken, the PDF made, stored with its hash and history entry):
//   ≤ 1 s, on SQLite and on a PostgreSQL server the program starts itself.
#include "journal/JournalLaboratory.h"
#include "journal/JournalReports.h"
#include "output/protocol/TestProtocol.h"
#include "tests/journal/JournalSamples.h"
#include "tests/journal/ReportSamples.h"
#include "tests/support/PostgresServer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMeasurements = 2000;
// The day of the first of them (SampleArchive's).
const QDate kFirstDay(2024, 3, 1);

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

// A journal of the worked laboratory and meter with 2 000 measurements.
std::unique_ptr<Journal> NewJournal(bool postgres)
{
    static int count = 0;
    const QString text =
        postgres ? Server().Uri(Server().NewDatabase()) : Folder().filePath(QStringLiteral("j%1.sqlite").arg(++count));
    JournalLocation location;
    QString error;
    ParseJournalLocation(text, location, error);
    auto journal = std::make_unique<Journal>(location);
    SetLaboratory(*journal, WorkedLaboratory());
    RegisteredMeter meter = WorkedMeter();
    meter.ValidUntil = QDate(2030, 1, 1);
    SetMeter(*journal, meter);
    // A passed check of the meter a few days before, as a laboratory's is:
    // an issue finds nothing to warn of.
    AddWorkedCheck(*journal, kWorkedCheck, kFirstDay.addDays(-3), kWorkedCheckValue, 1000000);
    journal->Import(SampleArchive(1, kMeasurements, 1), {QDateTime(QDate(2024, 3, 9), QTime(10, 0)), kWorkedMeter, {}});
    return journal;
}

void AddSample(Journal& journal, const QString& name)
{
    JournalSample sample = WorkedSample(name);
    sample.Received = QDate(2024, 2, 1);
    JournalFilter measured;
    measured.From = kFirstDay;
    journal.AddSample(sample, measured);
}

void BM_ReportPdf2000(benchmark::State& state)
{
    const auto journal = NewJournal(false);
    AddSample(*journal, QStringLiteral("Образец"));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf =
            ProtocolPdf(ReportDraftOf(*journal, QStringLiteral("Образец"), static_cast<std::int8_t>(state.range(0))));
        if (pdf.isEmpty())
            state.SkipWithError("no PDF");
        bytes = static_cast<std::size_t>(pdf.size());
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
    state.SetLabel(state.range(0) == 1 ? "en" : "ru");
}
BENCHMARK(BM_ReportPdf2000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_IssueReport2000(benchmark::State& state)
{
    const bool postgres = state.range(0) == 1;
    const auto journal = NewJournal(postgres);
    int issued = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QStringLiteral("Образец %1").arg(++issued);
        AddSample(*journal, name);
        state.ResumeTiming();
        IssueReport(*journal, {name, 0, {}, false}, ProtocolPdf);
    }
    state.SetLabel(postgres ? "postgresql" : "sqlite");
}
BENCHMARK(BM_IssueReport2000)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
