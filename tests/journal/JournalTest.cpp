// The journal's cases, each on a real SQLite file and on a real PostgreSQL
// server started for this program; then what only one of them has (a file
// that is no journal, a server that is gone).

#include "journal/Journal.h"
#include "texts/Language.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/PostgresServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

PostgresServer& Server()
{
    static std::unique_ptr<PostgresServer> server;
    if (!server)
        server = std::make_unique<PostgresServer>();
    return *server;
}

// Stops the server when the program ends, not at the static's destruction
// (after the application object).
class StopServer : public testing::Environment {
public:
    void TearDown() override { Server().Stop(); }
};
[[maybe_unused]] testing::Environment* const stopServer = testing::AddGlobalTestEnvironment(new StopServer);

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString NewJournalText(const std::string& backend)
{
    static int files = 0;
    if (backend == "sqlite")
        return QStringLiteral("sqlite:") + Folder().filePath(QStringLiteral("journal-%1/journal.sqlite").arg(++files));
    return Server().Uri(Server().NewDatabase());
}

JournalLocation LocationOf(const QString& text)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(text, location, error)) << error.toStdString();
    return location;
}

class JournalTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        text_ = NewJournalText(GetParam());
        location_ = LocationOf(text_);
        journal_ = std::make_unique<Journal>(location_);
    }

    // What a second program sees: a connection of its own.
    std::unique_ptr<Journal> Reopen() { return std::make_unique<Journal>(location_); }

    // The child program importing FIRST..FIRST+COUNT-1, started.
    std::unique_ptr<QProcess> StartChild(qint64 first, int count)
    {
        auto child = std::make_unique<QProcess>();
        child->start(QStringLiteral(TLM_IMPORT_CHILD), {text_, QString::number(first), QString::number(count)});
        EXPECT_TRUE(child->waitForStarted());
        return child;
    }

    QString text_;
    JournalLocation location_;
    std::unique_ptr<Journal> journal_;
};

TEST_P(JournalTest, EveryMeasurementOnceAcrossImports)
{
    const ImportCount first = journal_->Import(SampleArchive(1, 300), {});
    EXPECT_EQ(first.Added, 300);
    EXPECT_EQ(first.Known, 0);
    // The next read brings the whole archive back, old records included.
    const ImportCount again = journal_->Import(SampleArchive(1, 310), {});
    EXPECT_EQ(again.Added, 10);
    EXPECT_EQ(again.Known, 300);
    EXPECT_EQ(journal_->Count(), 310);
    EXPECT_EQ(ImportCountText(again).toStdString(), Lang == 0 ? "10 новых, 300 уже в журнале" : "10 new, 300 already in the journal");
}

TEST_P(JournalTest, RepeatsWithinOneReadCountOnce)
{
    // The old meter's 8-bit index: 300 rows, 256 measurements.
    Measurements read = SampleArchive(0, 256);
    for (int i = 0; i < 44; ++i)
        read.push_back(read[static_cast<size_t>(i)]);
    const ImportCount count = journal_->Import(read, {});
    EXPECT_EQ(count.Added, 256);
    EXPECT_EQ(count.Known, 44);
}

TEST_P(JournalTest, IdentityIsNumberMomentValueAndRangeNotTheName)
{
    const QDateTime moment(QDate(2024, 5, 6), QTime(7, 8, 9));
    const Measurement base = SampleMeasurement(5, moment, 0.1234, QStringLiteral("Газобетон"), QStringLiteral("Aerated concrete"),
                                               Generation::Old);
    journal_->Import({base}, {});
    struct Case {
        const char* what;
        Measurement m;
        int added;
    };
    auto changed = [&](auto change) {
        Measurement m = base;
        change(m);
        return m;
    };
    const Case cases[] = {
        {"the same, named in English only", changed([](Measurement& m) { m.MaterialRu.clear(); m.Material = m.MaterialEn; }), 0},
        {"another material's name", changed([](Measurement& m) { m.MaterialRu = m.Material = QStringLiteral("Кирпич"); }), 0},
        {"a value below the table's four decimals", changed([](Measurement& m) { m.Value = 0.12341; }), 0},
        {"another record number", changed([](Measurement& m) { m.RecordNumber = 6; }), 1},
        {"a second later", changed([](Measurement& m) { m.Time = m.Time.addSecs(1); }), 1},
        {"another value", changed([](Measurement& m) { m.Value = 0.1235; }), 1},
        {"another range", changed([](Measurement& m) { m.RangeHigh = 0.6; }), 1},
        {"no range (the new meter)", changed([](Measurement& m) { m.RangeLow = m.RangeHigh = Measurement::kNone; }), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(journal_->Import({c.m}, {}).Added, c.added) << c.what;
}

TEST_P(JournalTest, RussianAndEnglishSavesAreTheSameMeasurementsFoundByEitherName)
{
    Measurements russian = SampleArchive(1, 20, 2);
    Measurements english = russian;
    for (Measurement& m : russian) {
        m.MaterialEn.clear();
        m.Material = m.MaterialRu;
    }
    for (Measurement& m : english) {
        m.MaterialRu.clear();
        m.Material = m.MaterialEn;
    }
    EXPECT_EQ(journal_->Import(russian, {{}, {}, QStringLiteral("ru.tl")}).Added, 20);
    EXPECT_EQ(journal_->Import(english, {{}, {}, QStringLiteral("en.tl")}).Added, 0);
    // A read knows both names and joins them.
    EXPECT_EQ(journal_->Import(SampleArchive(1, 20, 2), {}).Added, 0);
    for (const char* name : {"Материал 1", "Material 1"}) {
        JournalFilter filter;
        filter.Material = QString::fromUtf8(name);
        const auto entries = journal_->List(filter);
        ASSERT_EQ(entries.size(), 10u) << name;
        EXPECT_EQ(entries[0].Taken.MaterialRu, QStringLiteral("Материал 1"));
        EXPECT_EQ(entries[0].Taken.MaterialEn, QStringLiteral("Material 1"));
        EXPECT_EQ(entries[0].Source.File, QStringLiteral("ru.tl")) << "where it first came from";
    }
}

TEST_P(JournalTest, FiltersByMaterialDaysAndValues)
{
    journal_->Import(SampleArchive(0, 3 * 1440, 3), {}); // three days, a minute apart
    struct Case {
        const char* what;
        JournalFilter filter;
        size_t expected;
    };
    JournalFilter material;
    material.Material = QStringLiteral("Material 2");
    JournalFilter day;
    day.From = day.To = QDate(2024, 3, 2);
    JournalFilter fromDay;
    fromDay.From = QDate(2024, 3, 2);
    JournalFilter values;
    values.Min = 0.0500;
    values.Max = 0.0509; // number % 997 in 0..9
    JournalFilter all = day;
    all.Material = QStringLiteral("Материал 0");
    all.Limit = 100;
    JournalFilter unknown;
    unknown.Material = QStringLiteral("Material");
    const Case cases[] = {{"material", material, 1440}, {"one day", day, 1440}, {"from a day on", fromDay, 2 * 1440 + 480},
                          {"values", values, 50},       {"all, limited", all, 100}, {"no such material", unknown, 0}};
    for (const Case& c : cases) {
        const auto entries = journal_->List(c.filter);
        EXPECT_EQ(entries.size(), c.expected) << c.what;
        for (size_t i = 1; i < entries.size(); ++i)
            EXPECT_LE(entries[i - 1].Taken.Date.startOfDay().addSecs(entries[i - 1].Taken.Time.msecsSinceStartOfDay() / 1000),
                      entries[i].Taken.Date.startOfDay().addSecs(entries[i].Taken.Time.msecsSinceStartOfDay() / 1000))
                << c.what << ": by moment";
    }
}

TEST_P(JournalTest, StatisticsOfTheFilter)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(10, 0, 0));
    Measurements taken;
    const double values[] = {0.1, 0.2, 0.3, 0.4};
    for (int i = 0; i < 4; ++i)
        taken.push_back(SampleMeasurement(i, start.addDays(i), values[i], QStringLiteral("Пенопласт"), QStringLiteral("Foam")));
    taken.push_back(SampleMeasurement(9, start, 1.0, QStringLiteral("Кирпич"), QStringLiteral("Brick")));
    journal_->Import(taken, {});
    JournalFilter filter;
    filter.Material = QStringLiteral("Foam");
    const JournalStatistics statistics = journal_->Statistics(filter);
    ASSERT_EQ(statistics.Materials.size(), 1u);
    const JournalFigures& foam = statistics.Overall;
    EXPECT_EQ(foam.Count, 4);
    EXPECT_NEAR(foam.Mean, 0.25, 1e-12);
    EXPECT_NEAR(foam.StandardDeviation, 0.1290994448735806, 1e-12);
    EXPECT_NEAR(foam.VariationPercent, 51.63977794943222, 1e-9);
    EXPECT_DOUBLE_EQ(foam.Minimum, 0.1);
    EXPECT_DOUBLE_EQ(foam.Maximum, 0.4);
    EXPECT_EQ(foam.First, start);
    EXPECT_EQ(foam.Last, start.addDays(3));
    EXPECT_EQ(statistics.Materials[0].MaterialEn, QStringLiteral("Foam"));
    EXPECT_EQ(journal_->Statistics({}).Overall.Count, 5);
    EXPECT_EQ(journal_->Statistics({}).Materials.size(), 2u);
}

TEST_P(JournalTest, KeepsWhereEachCameFromAndWhenItEntered)
{
    const QDateTime readAt(QDate(2024, 6, 1), QTime(12, 30, 15));
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    journal_->Import(SampleArchive(1, 2), {readAt, QStringLiteral("TLM-1.1 v2  12.12.2016"), {}});
    journal_->Import(SampleArchive(1, 3), {{}, {}, QStringLiteral("/home/lab/Архив.tl")});
    const auto entries = journal_->List({});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Source.ReadAt, readAt);
    EXPECT_EQ(entries[0].Source.MeterVersion, QStringLiteral("TLM-1.1 v2  12.12.2016"));
    EXPECT_TRUE(entries[0].Source.File.isEmpty());
    EXPECT_GE(entries[0].EnteredAt.toSecsSinceEpoch(), before);
    EXPECT_FALSE(entries[2].Source.ReadAt.isValid());
    EXPECT_EQ(entries[2].Source.File, QStringLiteral("/home/lab/Архив.tl"));
    EXPECT_EQ(entries[2].Taken.ValueKey(), SampleArchive(1, 3)[2].ValueKey());
    EXPECT_EQ(entries[2].Taken.RecordNumber, 3);
}

TEST_P(JournalTest, HostileTextsAreStoredAndFoundVerbatim)
{
    const QString nul = QString(QStringLiteral("nul")) + QChar(0) + QStringLiteral("inside");
    const QString names[] = {
        QStringLiteral("O'Brien \"brick\""),
        QStringLiteral("x'; DROP TABLE measurements; --"),
        QStringLiteral("100% wool_"),
        QStringLiteral("%"),
        nul,
        QString(65536, QLatin1Char('a')) + QStringLiteral("я"),
    };
    const QDateTime start(QDate(2024, 2, 2), QTime(2, 2, 2));
    Measurements taken;
    int number = 0;
    for (const QString& name : names) {
        ++number;
        taken.push_back(SampleMeasurement(number, start.addSecs(number), 0.5, name, name + QStringLiteral("'en")));
    }
    const QString file = QStringLiteral("/tmp/it's; -- %.tl");
    journal_->Import(taken, {{}, nul + QStringLiteral("'; --"), file});
    EXPECT_EQ(journal_->Count(), static_cast<long long>(std::size(names)));
    for (const QString& name : names) {
        JournalFilter filter;
        filter.Material = name;
        const auto entries = journal_->List(filter);
        ASSERT_EQ(entries.size(), 1u) << name.left(40).toStdString();
        EXPECT_EQ(entries[0].Taken.MaterialRu, name);
        EXPECT_EQ(entries[0].Taken.MaterialEn, name + QStringLiteral("'en"));
        EXPECT_EQ(entries[0].Source.File, file);
        EXPECT_EQ(entries[0].Source.MeterVersion, nul + QStringLiteral("'; --"));
        filter.Material = name + QStringLiteral("'en");
        EXPECT_EQ(journal_->List(filter).size(), 1u);
    }
    JournalFilter wildcard;
    wildcard.Material = QStringLiteral("100%");
    EXPECT_TRUE(journal_->List(wildcard).empty()) << "a % in a filter is a percent sign, not a wildcard";
}

TEST_P(JournalTest, NewerSchemaIsRefusedAndLeftAsItIs)
{
    journal_->Import(SampleArchive(1, 5), {});
    journal_.reset();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(location_.Kind == JournalKind::Postgres ? QStringLiteral("QPSQL")
                                                                                             : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("newer"));
        if (location_.Kind == JournalKind::Postgres) {
            db.setDatabaseName(location_.Database);
            db.setUserName(location_.User);
            db.setConnectOptions(location_.Options);
        } else {
            db.setDatabaseName(location_.Path);
        }
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("UPDATE journal_schema SET version = 99"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    QByteArray before;
    if (location_.Kind == JournalKind::Sqlite) {
        QFile file(location_.Path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    try {
        Journal journal(location_);
        FAIL() << "a newer journal was opened";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("99"))) << error.what();
        EXPECT_TRUE(error.Message().contains(location_.Describe())) << error.what();
    }
    if (location_.Kind == JournalKind::Sqlite) {
        QFile file(location_.Path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}

TEST_P(JournalTest, TwoImportersAtOnceBothFinishNothingTwice)
{
    auto one = StartChild(0, 20000);
    auto other = StartChild(10000, 20000);
    const ImportCount mine = journal_->Import(SampleArchive(5000, 20000), {});
    for (QProcess* child : {one.get(), other.get()}) {
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    EXPECT_EQ(journal_->Count(), 30000);
    const QList<QByteArray> a = one->readAllStandardOutput().trimmed().split(' ');
    const QList<QByteArray> b = other->readAllStandardOutput().trimmed().split(' ');
    EXPECT_EQ(a[0].toInt() + b[0].toInt() + mine.Added, 30000);
    EXPECT_EQ(journal_->List({}).size(), 30000u);
}

// Killed at random points of its import (SIGKILL, 50 times): the journal holds
// all of that import or none of it, opens cleanly, and the next import of the
// same measurements completes.
TEST_P(JournalTest, KilledImportLeavesAllOrNothing)
{
    constexpr int kRuns = 50;
    constexpr int kPerImport = 5000;
    QElapsedTimer clock;
    clock.start();
    auto timed = StartChild(1000000, kPerImport);
    ASSERT_TRUE(timed->waitForFinished(60000));
    ASSERT_EQ(timed->exitCode(), 0);
    const int childMs = std::max<int>(static_cast<int>(clock.elapsed()), 5);
    long long expected = kPerImport;
    QRandomGenerator random(21);
    int killedMidway = 0;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 first = run * kPerImport;
        auto child = StartChild(first, kPerImport);
        QThread::msleep(random.bounded(childMs + 1));
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        child->waitForFinished(10000);
        const bool finished = child->exitStatus() == QProcess::NormalExit;
        journal_ = Reopen();
        const long long count = journal_->Count();
        EXPECT_TRUE(count == expected || count == expected + kPerImport) << "run " << run << ": " << count;
        const ImportCount next = journal_->Import(SampleArchive(first, kPerImport), {});
        EXPECT_EQ(next.Added + next.Known, kPerImport);
        EXPECT_EQ(next.Added == 0, count == expected + kPerImport) << "run " << run;
        killedMidway += !finished && next.Added == kPerImport;
        expected += kPerImport;
        EXPECT_EQ(journal_->Count(), expected);
    }
    EXPECT_GT(killedMidway, 0) << "no kill came before the end of an import";
}

INSTANTIATE_TEST_SUITE_P(Backends, JournalTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- SQLite only: what can be at the journal's path.

QByteArray ContentsOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(SqliteJournal, FileThatIsNoJournalIsRefusedAndLeftAsItIs)
{
    QTemporaryDir folder;
    QByteArray damaged = QByteArray("SQLite format 3", 16) + QByteArray(4080, '\xff');
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {{"a text file", "measurements, 1, 2, 3\n"}, {"a damaged SQLite file", damaged}};
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.what) + QStringLiteral(".sqlite"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        try {
            Journal journal(LocationOf(path));
            journal.Import(SampleArchive(1, 1), {});
            ADD_FAILURE() << c.what << " was taken for a journal";
        } catch (const JournalError& error) {
            EXPECT_TRUE(error.Message().contains(path)) << error.what();
        }
        EXPECT_EQ(ContentsOf(path), c.bytes) << c.what;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal"))) << c.what;
    }
}

TEST(SqliteJournal, AnotherProgramsDatabaseIsNotTakenOver)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    const QByteArray before = ContentsOf(path);
    EXPECT_THROW(Journal{LocationOf(path)}, JournalError);
    EXPECT_EQ(ContentsOf(path), before);
}

TEST(SqliteJournal, ReadOnlyJournalIsListedButNotAddedTo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        Journal journal(LocationOf(path));
        journal.Import(SampleArchive(1, 3), {});
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = ContentsOf(path);
    Journal journal(LocationOf(path));
    EXPECT_TRUE(journal.ReadOnly());
    EXPECT_EQ(journal.List({}).size(), 3u);
    try {
        journal.Import(SampleArchive(1, 5), {});
        ADD_FAILURE() << "a read-only journal was added to";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(path)) << error.what();
    }
    EXPECT_EQ(ContentsOf(path), before);
}

TEST(SqliteJournal, CreatesItsFolderAndKeepsWal)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("deep/er/journal.sqlite"));
    Journal journal(LocationOf(path));
    journal.Import(SampleArchive(1, 3), {});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(ContentsOf(path).startsWith("SQLite format 3"));
    EXPECT_EQ(ContentsOf(path).at(18), 2) << "WAL: file format write version 2";
}

// ---- PostgreSQL only: a server that is not there, a wrong password, a
// server stopped mid-import.

TEST(PostgresJournal, UnreachableServerIsNamedWithTheCause)
{
    QTemporaryDir nowhere;
    const QString uri = QStringLiteral("postgresql:///journal?host=%1&user=tlm").arg(nowhere.path());
    try {
        Journal journal(LocationOf(uri));
        FAIL() << "connected to no server";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(uri)) << error.what();
        EXPECT_TRUE(error.Message().contains(QStringLiteral("No such file or directory")) ||
                    error.Message().contains(QStringLiteral("Нет такого файла")))
            << error.what();
    }
}

TEST(PostgresJournal, WrongPasswordIsNamedWithTheCause)
{
    const QString uri = Server().Uri(Server().NewDatabase());
    QTemporaryDir folder;
    const QString wrong = folder.filePath(QStringLiteral("pgpass"));
    QFile file(wrong);
    file.open(QIODevice::WriteOnly);
    file.write("*:*:*:tlm:not-the-password\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray right = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", wrong.toUtf8());
    try {
        Journal journal(LocationOf(uri));
        ADD_FAILURE() << "logged in with a wrong password";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(uri)) << error.what();
        EXPECT_TRUE(error.Message().contains(QStringLiteral("password"))) << error.what();
    }
    qputenv("PGPASSFILE", right);
    EXPECT_NO_THROW(Journal{LocationOf(uri)});
}

TEST(PostgresJournal, RoleWithoutRightsReadsButAddsNothingAndIsTold)
{
    const QString database = Server().NewDatabase();
    {
        Journal journal(LocationOf(Server().Uri(database)));
        journal.Import(SampleArchive(1, 10), {});
    }
    Server().Admin(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                       .arg(QLatin1String(PostgresServer::kReader), QString::fromLatin1(PostgresServer::kPassword).replace(QLatin1String("'"), QLatin1String("''"))));
    Server().Admin(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(QLatin1String(PostgresServer::kReader)),
                   database);
    const QString uri = QStringLiteral("postgresql:///%1?host=%2&user=%3")
                            .arg(database, Server().SocketDir(), QLatin1String(PostgresServer::kReader));
    Journal journal(LocationOf(uri));
    EXPECT_EQ(journal.List({}).size(), 10u);
    try {
        journal.Import(SampleArchive(1, 20), {});
        ADD_FAILURE() << "a role without rights added to the journal";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(uri)) << error.what();
        EXPECT_TRUE(error.Message().contains(QStringLiteral("permission denied"))) << error.what();
    }
    EXPECT_EQ(journal.Count(), 10);
}

TEST(PostgresJournal, ServerStoppedMidImportWritesNothingAndTheNextImportWorks)
{
    const QString uri = Server().Uri(Server().NewDatabase());
    Journal journal(LocationOf(uri));
    journal.Import(SampleArchive(1, 100), {});
    journal.AfterBatch = [](int written) {
        if (written < 10000)
            Server().Stop();
    };
    try {
        journal.Import(SampleArchive(1, 10000), {});
        ADD_FAILURE() << "an import into a stopped server succeeded";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(uri)) << error.what();
    }
    Server().Start();
    journal.AfterBatch = nullptr;
    EXPECT_EQ(journal.Count(), 100) << "nothing half-written";
    const ImportCount next = journal.Import(SampleArchive(1, 10000), {});
    EXPECT_EQ(next.Added, 9900);
    EXPECT_EQ(next.Known, 100);
}

} // namespace
