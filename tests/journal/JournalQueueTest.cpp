// The queue of additions a journal's server missed, against a real
// PostgreSQL server the tests stop and start again: an addition while it is
// stopped waits in the queue (nothing lost, said without libpq's words), is
// sent once when it answers again, and a second sending adds nothing; a
// sending killed at any moment never loses or doubles a measurement; what a
// server refuses is never queued.

#include "journal/JournalQueue.h"
#include "journal/JournalHistory.h"
#include "journal/JournalVerify.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"
#include "texts/Language.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// The queue's own folder for one test, as $XDG_DATA_HOME would give it.
class QueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
        Server().Start();
        uri_ = Server().Uri(Server().NewDatabase());
    }
    void TearDown() override
    {
        Server().Start();
        Lang = 0;
    }

    QString QueuePath() const { return JournalQueue::DefaultPath(); }
    long long Imports() const
    {
        return RawSql(LocationOf(uri_), {QStringLiteral("SELECT count(*) FROM imports")}).toLongLong();
    }
    long long HistoryEntries() const
    {
        return RawSql(LocationOf(uri_), {QStringLiteral("SELECT count(*) FROM history")}).toLongLong();
    }
    long long Measured() const { return Journal(LocationOf(uri_)).Count(); }

    // An addition while the server is stopped: queued, and said so.
    JournalAdditionQueued AddWhileStopped(const Measurements& measurements, const JournalProvenance& source)
    {
        try {
            AddToJournal(uri_, measurements, source);
        } catch (const JournalAdditionQueued& queued) {
            return queued;
        }
        ADD_FAILURE() << "an addition to a stopped server was not queued";
        return {QString(), 0};
    }

    QTemporaryDir home_;
    QString uri_;
};

struct PluralCase {
    long long n;
    const char* ru;
    const char* en;
};

TEST(WaitingText, SaysTheCountInBothLanguagesWithItsVerb)
{
    const PluralCase cases[] = {
        {1, "1 измерение ждёт отправки в журнал", "1 measurement waiting for the journal"},
        {2, "2 измерения ждут отправки в журнал", "2 measurements waiting for the journal"},
        {5, "5 измерений ждут отправки в журнал", "5 measurements waiting for the journal"},
        {11, "11 измерений ждут отправки в журнал", "11 measurements waiting for the journal"},
        {21, "21 измерение ждёт отправки в журнал", "21 measurements waiting for the journal"},
        {24, "24 измерения ждут отправки в журнал", "24 measurements waiting for the journal"},
        {120, "120 измерений ждут отправки в журнал", "120 measurements waiting for the journal"},
    };
    for (const PluralCase& c : cases) {
        Lang = 0;
        EXPECT_EQ(WaitingText(c.n), QString::fromUtf8(c.ru));
        Lang = 1;
        EXPECT_EQ(WaitingText(c.n), QString::fromUtf8(c.en));
    }
    Lang = 0;
}

// Every field comes back as it went in: the names (NUL and all), the
// doubles, the old meter's range and the new meter's none, the moment and
// the provenance; rows the journal could not keep are not queued.
TEST_F(QueueTest, KeepsEachAdditionWholeInAPrivateFile)
{
    Measurements taken = SampleArchive(1, 3);
    taken[0].MaterialRu = QString::fromUtf8("Кир\0пич", static_cast<qsizetype>(sizeof("Кир\0пич") - 1));
    taken[1].RangeLow = 0.02;
    taken[1].RangeHigh = 2.5;
    taken[1].Source = Generation::Old;
    taken[2].Value = 0.1234;
    Measurement noNumber = taken[0];
    noNumber.RecordNumber = -1;
    taken.push_back(noNumber);
    const JournalProvenance source{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), QStringLiteral("TLM fw 2.03"), {}};
    {
        JournalQueue queue(QueuePath(), true);
        EXPECT_EQ(queue.Add(QStringLiteral("postgresql:///tlm?host=/x"), taken, source), 3);
    }
    const JournalQueue queue(QueuePath());
    EXPECT_EQ(queue.Waiting(), 3);
    EXPECT_EQ(queue.Waiting(QStringLiteral("postgresql:///tlm?host=/x")), 3);
    EXPECT_EQ(queue.Waiting(QStringLiteral("postgresql:///other")), 0);
    ASSERT_EQ(queue.Journals(), std::vector<QString>{QStringLiteral("postgresql:///tlm?host=/x")});
    const std::vector<qint64> ids = queue.AdditionsFor(queue.Journals()[0]);
    ASSERT_EQ(ids.size(), 1u);
    const std::optional<QueuedAddition> back = queue.Addition(ids[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Source.ReadAt.toSecsSinceEpoch(), source.ReadAt.toSecsSinceEpoch());
    EXPECT_EQ(back->Source.MeterVersion, source.MeterVersion);
    EXPECT_TRUE(back->Source.File.isEmpty());
    ASSERT_EQ(back->Taken.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Measurement& a = taken[i];
        const Measurement& b = back->Taken[i];
        EXPECT_EQ(a.RecordNumber, b.RecordNumber);
        EXPECT_EQ(a.MaterialIndex, b.MaterialIndex);
        EXPECT_EQ(a.Material, b.Material);
        EXPECT_EQ(a.MaterialRu, b.MaterialRu);
        EXPECT_EQ(a.MaterialEn, b.MaterialEn);
        EXPECT_EQ(a.Value, b.Value);
        EXPECT_EQ(a.HasRange(), b.HasRange());
        if (a.HasRange()) {
            EXPECT_EQ(a.RangeLow, b.RangeLow);
            EXPECT_EQ(a.RangeHigh, b.RangeHigh);
        }
        EXPECT_EQ(a.Date, b.Date);
        EXPECT_EQ(a.Time, b.Time);
        EXPECT_EQ(a.Source, b.Source);
    }
    struct stat file {};
    ASSERT_EQ(::stat(QFile::encodeName(QueuePath()).constData(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(QueuePath()).absolutePath()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(QueueTest, NoQueueIsMadeUntilSomethingWaitsAndAnotherFileIsRefused)
{
    EXPECT_EQ(WaitingMeasurements(), 0);
    EXPECT_EQ(SendWaiting().Additions, 0);
    EXPECT_FALSE(QFileInfo::exists(QueuePath()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QueuePath()).absolutePath()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(QueuePath());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    EXPECT_THROW(JournalQueue{QueuePath()}, JournalQueueError);
    // The addition is not taken for queued: the queue's trouble is said.
    Server().Stop();
    EXPECT_THROW(AddToJournal(uri_, SampleArchive(1, 2), {}), JournalQueueError);
    Server().Start();
    ASSERT_TRUE(QFile::remove(QueuePath()));
    ASSERT_TRUE(QDir().mkpath(QueuePath()));
    EXPECT_THROW(JournalQueue(QueuePath(), true), JournalQueueError);
}

// The addition said in the interface's language, its journal named, libpq's
// own words ("could not connect", "No such file or directory", "Connection
// refused") left out.
TEST_F(QueueTest, AnAdditionWhileTheServerIsStoppedWaitsAndIsSentOnce)
{
    Journal(LocationOf(uri_)).Import(SampleArchive(1, 5), {});
    Server().Stop();
    Lang = 0;
    const JournalAdditionQueued ru = AddWhileStopped(SampleArchive(100, 120), {QDateTime::currentDateTime(), "fw", {}});
    EXPECT_EQ(ru.Waiting, 120);
    EXPECT_EQ(ru.Message(), QStringLiteral("Журнал %1 недоступен: его сервер не отвечает.\n120 измерений ждут в "
                                           "очереди на этом компьютере и будут отправлены в журнал, когда сервер "
                                           "снова ответит.")
                                .arg(uri_));
    Lang = 1;
    const JournalAdditionQueued en = AddWhileStopped(SampleArchive(300, 1), {{}, {}, QStringLiteral("/a/b.tl")});
    EXPECT_EQ(en.Waiting, 121);
    EXPECT_EQ(en.Message(), QStringLiteral("The journal %1 cannot be reached: its server does not answer.\n121 "
                                           "measurements wait in the queue on this PC and are sent to the journal "
                                           "when the server answers again.")
                                .arg(uri_));
    EXPECT_EQ(WaitingText(WaitingMeasurements()), QStringLiteral("121 measurements waiting for the journal"));
    const SendOutcome stillStopped = SendWaiting();
    EXPECT_TRUE(stillStopped.Unreachable);
    EXPECT_EQ(stillStopped.Additions, 0);
    EXPECT_EQ(stillStopped.Waiting, 121);

    Server().Start();
    const long long entries = HistoryEntries();
    const SendOutcome sent = SendWaiting();
    EXPECT_FALSE(sent.Unreachable);
    EXPECT_TRUE(sent.Problems.isEmpty()) << sent.Problems.join('\n').toStdString();
    EXPECT_EQ(sent.Additions, 2);
    EXPECT_EQ(sent.Count.Added, 121);
    EXPECT_EQ(sent.Waiting, 0);
    EXPECT_EQ(Measured(), 126);
    EXPECT_EQ(Imports(), 3);
    EXPECT_EQ(HistoryEntries(), entries + 2);
    const SendOutcome again = SendWaiting();
    EXPECT_EQ(again.Additions, 0);
    EXPECT_EQ(Measured(), 126);
    EXPECT_EQ(Imports(), 3);
    // Each import says where it came from, as the addition would have.
    const auto file = Journal(LocationOf(uri_)).List({});
    EXPECT_TRUE(std::any_of(file.begin(), file.end(), [](const JournalEntry& e) {
        return e.Source.File == QStringLiteral("/a/b.tl") && e.Taken.RecordNumber == 300;
    }));
    EXPECT_TRUE(VerifyJournal(Journal(LocationOf(uri_))).Good());
}

// The next addition into the journal takes what waited for it first.
TEST_F(QueueTest, TheNextAdditionSendsWhatWaitedFirst)
{
    Server().Stop();
    AddWhileStopped(SampleArchive(1, 7), {QDateTime::currentDateTime(), "fw", {}});
    Server().Start();
    SendOutcome before;
    const ImportCount count = AddToJournal(uri_, SampleArchive(5, 10), {}, {}, &before);
    EXPECT_EQ(before.Additions, 1);
    EXPECT_EQ(before.Count.Added, 7);
    EXPECT_EQ(count.Added, 7);
    EXPECT_EQ(count.Known, 3);
    EXPECT_EQ(WaitingMeasurements(), 0);
}

// A sending whose journal committed and that was killed before the queue
// forgot the addition: the next sending writes nothing twice.
TEST_F(QueueTest, AnAdditionTheJournalTookBeforeItsRowWentIsNotAddedAgain)
{
    Server().Stop();
    const JournalProvenance source{QDateTime::currentDateTime(), QStringLiteral("fw"), {}};
    AddWhileStopped(SampleArchive(1, 40), source);
    Server().Start();
    {
        JournalQueue queue(QueuePath());
        const std::optional<QueuedAddition> addition = queue.Addition(queue.AdditionsFor(uri_).at(0));
        ASSERT_TRUE(addition);
        Journal journal(LocationOf(uri_));
        EXPECT_EQ(journal.ImportAgain(addition->Taken, addition->Source).Added, 40);
    }
    const long long entries = HistoryEntries();
    const SendOutcome sent = SendWaiting();
    EXPECT_EQ(sent.Additions, 1);
    EXPECT_EQ(sent.Count.Added, 0);
    EXPECT_EQ(sent.Count.Known, 40);
    EXPECT_EQ(Imports(), 1);
    EXPECT_EQ(HistoryEntries(), entries);
    EXPECT_EQ(WaitingMeasurements(), 0);
    // The same measurements from another read are an import of their own.
    Journal journal(LocationOf(uri_));
    EXPECT_EQ(journal.ImportAgain(SampleArchive(1, 40), {QDateTime::currentDateTime().addSecs(5), "fw", {}}).Known, 40);
    EXPECT_EQ(Imports(), 2);
}

// What a running server turns down is said as before and never queued:
// asking again would be refused again.
TEST_F(QueueTest, WhatTheServerRefusesIsNotQueued)
{
    const QString missing = Server().Uri(QStringLiteral("no_such_journal"));
    try {
        AddToJournal(missing, SampleArchive(1, 3), {});
        ADD_FAILURE() << "a database the server does not have took an addition";
    } catch (const JournalUnreachable& error) {
        ADD_FAILURE() << "a refusal taken for an unreachable server: " << error.what();
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("no_such_journal"))) << error.what();
    }
    Journal(LocationOf(uri_)).Import(SampleArchive(1, 2), {});
    Server().Admin(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'reader') THEN "
                                  "CREATE ROLE reader LOGIN PASSWORD '%1'; END IF; END $$")
                       .arg(QString::fromLatin1(PostgresServer::kPassword).replace("'", "''")));
    const QString database = LocationOf(uri_).Database;
    Server().Admin(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader"), database);
    const QString reader = QStringLiteral("postgresql:///%1?host=%2&user=reader").arg(database, Server().SocketDir());
    EXPECT_THROW(AddToJournal(reader, SampleArchive(10, 3), {}), JournalError);
    try {
        AddToJournal(reader, SampleArchive(10, 3), {});
    } catch (const JournalUnreachable& error) {
        ADD_FAILURE() << "missing rights taken for an unreachable server: " << error.what();
    } catch (const JournalError&) {}
    EXPECT_EQ(WaitingMeasurements(), 0);
}

// Stands for a connection of a killed sender that the server has not ended
// yet: its commit may still land.
void WaitForOtherConnections(const JournalLocation& location)
{
    QElapsedTimer clock;
    clock.start();
    while (RawSql(location, {QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                            "current_database() AND pid <> pg_backend_pid()")})
               .toInt() > 0) {
        ASSERT_LT(clock.elapsed(), 30000) << "a killed sender's connection never ended";
        QThread::msleep(5);
    }
}

std::unique_ptr<QProcess> StartSender(const QString& queue)
{
    auto child = std::make_unique<QProcess>();
    child->start(QStringLiteral(TLM_IMPORT_CHILD), {queue, QStringLiteral("send")});
    EXPECT_TRUE(child->waitForStarted());
    return child;
}

// Killed at random moments of its sending (SIGKILL): after each kill, every
// measurement is in the journal or still waits, none is in the journal
// twice, no addition was imported twice, and the history holds.
TEST_F(QueueTest, ASendingKilledAtAnyMomentNeverLosesOrDoublesAMeasurement)
{
    constexpr int kAdditions = 30;
    constexpr int kEach = 400;
    Server().Stop();
    const QDateTime start = QDateTime::currentDateTime();
    for (int a = 0; a < kAdditions; ++a)
        AddWhileStopped(SampleArchive(a * kEach, kEach), {start.addSecs(a), QStringLiteral("fw"), {}});
    ASSERT_EQ(WaitingMeasurements(), kAdditions * kEach);
    Server().Start();
    const JournalLocation location = LocationOf(uri_);
    {
        // The time one addition's sending takes here, for the moments to kill at.
        QElapsedTimer clock;
        clock.start();
        Journal(location).Import(SampleArchive(1000000, kEach), {});
        ASSERT_GT(Measured(), 0);
        const int perAddition = std::max<int>(static_cast<int>(clock.elapsed()), 5);
        QRandomGenerator random(7);
        int killedMidway = 0;
        for (int run = 0; run < 40 && WaitingMeasurements() > 0; ++run) {
            const long long before = WaitingMeasurements();
            auto child = StartSender(QueuePath());
            // The sender's start (a process, the queue, the journal opened) and some of its additions.
            QThread::msleep(random.bounded(100 + perAddition * 6));
            ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
            child->waitForFinished(10000);
            WaitForOtherConnections(location);
            const long long inJournal = Measured() - kEach;
            const long long waiting = WaitingMeasurements();
            EXPECT_GE(inJournal + waiting, kAdditions * kEach) << "run " << run << ": a measurement lost";
            EXPECT_LE(inJournal, kAdditions * kEach) << "run " << run;
            EXPECT_LE(Imports() - 1, kAdditions) << "run " << run << ": an addition imported twice";
            killedMidway += waiting > 0 && waiting < before;
        }
        EXPECT_GT(killedMidway, 0) << "no kill came in the middle of a sending";
    }
    const SendOutcome rest = SendWaiting();
    EXPECT_TRUE(rest.Problems.isEmpty()) << rest.Problems.join('\n').toStdString();
    EXPECT_EQ(WaitingMeasurements(), 0);
    EXPECT_EQ(Measured(), kAdditions * kEach + kEach);
    EXPECT_EQ(Imports(), kAdditions + 1);
    const JournalVerification verified = VerifyJournal(Journal(location));
    EXPECT_TRUE(verified.Good()) << VerificationSummary(verified).toStdString();
}

} // namespace
