// The journal's cases, each on a real SQLite file and on a real PostgreSQL
// server started for this program; then what only one of them has (a file
// that is no journal, a server that is gone).

#include "journal/Journal.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"
#include "tests/support/PostgresServer.h"
#include "texts/Language.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <tuple>

namespace {

class JournalTest : public JournalBackendTest {
protected:
    // The child program importing FIRST..FIRST+COUNT-1, started.
    std::unique_ptr<QProcess> StartChild(qint64 first, int count)
    {
        auto child = std::make_unique<QProcess>();
        child->start(QStringLiteral(TLM_IMPORT_CHILD), {text_, QString::number(first), QString::number(count)});
        EXPECT_TRUE(child->waitForStarted());
        return child;
    }
};

TEST_P(JournalTest, EveryMeasurementOnceAcrossImports)
{
    // Numbers 1..300 go into an empty journal, so every one of them is added and none is known.
    const ImportCount first = journal_->Import(SampleArchive(1, 300), {});
    EXPECT_EQ(first.Added, 300);
    EXPECT_EQ(first.Known, 0);
    // The next read brings the whole archive back, old records included.
    const ImportCount again = journal_->Import(SampleArchive(1, 310), {});
    // SampleArchive(1, 310) repeats numbers 1..300 with the same moments and values, so those 300
    // are Known and only 301..310 are Added. Count then holds both imports: 300 + 10 = 310.
    EXPECT_EQ(again.Added, 10);
    EXPECT_EQ(again.Known, 300);
    EXPECT_EQ(journal_->Count(), 310);
    // The expected wording follows Lang: 0 gives the Russian text, any other value the English
    // one.
    EXPECT_EQ(ImportCountText(again).toStdString(),
              Lang == 0 ? "10 новых, 300 уже в журнале" : "10 new, 300 already in the journal");
}

TEST_P(JournalTest, RepeatsWithinOneReadCountOnce)
{
    // The old meter's 8-bit index: 300 rows, 256 measurements.
    Measurements read = SampleArchive(0, 256);
    // The first 44 measurements are appended again, so 256 + 44 = 300 rows go into one call. A
    // repeat inside a single import counts as Known, not as a second Added.
    for (int i = 0; i < 44; ++i)
        read.push_back(read[static_cast<size_t>(i)]);
    const ImportCount count = journal_->Import(read, {});
    EXPECT_EQ(count.Added, 256);
    EXPECT_EQ(count.Known, 44);
}

// Each case is imported on its own into a journal that already holds base. A case that adds a row
// leaves base's row alone, so every later case is still compared with base and not with an earlier
// case.
TEST_P(JournalTest, IdentityIsNumberMomentValueAndRangeNotTheName)
{
    const QDateTime moment(QDate(2024, 5, 6), QTime(7, 8, 9));
    const Measurement base = SampleMeasurement(5, moment, 0.1234, QStringLiteral("Газобетон"),
                                               QStringLiteral("Aerated concrete"), Generation::Old);
    // base comes from the old meter, so it carries the range 0.05..0.5 that SampleMeasurement sets
    // for Generation::Old. Two of the cases below change that range.
    journal_->Import({base}, {});
    struct Case {
        const char* what;
        Measurement m;
        int added;
    };
    // Copies base and applies one change, so each case differs from base in a single field.
    auto changed = [&](auto change) {
        Measurement m = base;
        change(m);
        return m;
    };
    // Three cases add nothing: names play no part in the identity, and 0.12341 keeps the same four
    // decimals as 0.1234. The other five each change one part of the identity and add one row.
    const Case cases[] = {
        {"the same, named in English only", changed([](Measurement& m) {
             m.MaterialRu.clear();
             m.Material = m.MaterialEn;
         }),
         0},
        {"another material's name",
         changed([](Measurement& m) { m.MaterialRu = m.Material = QStringLiteral("Кирпич"); }), 0},
        {"a value below the table's four decimals", changed([](Measurement& m) { m.Value = 0.12341; }), 0},
        {"another record number", changed([](Measurement& m) { m.RecordNumber = 6; }), 1},
        {"a second later", changed([](Measurement& m) { m.Time = m.Time.addSecs(1); }), 1},
        {"another value", changed([](Measurement& m) { m.Value = 0.1235; }), 1},
        {"another range", changed([](Measurement& m) { m.RangeHigh = 0.6; }), 1},
        {"no range (the new meter)", changed([](Measurement& m) { m.RangeLow = m.RangeHigh = Measurement::kNone; }), 1},
    };
    // Each case's label is streamed into the failure message, so a wrong count names the case.
    for (const Case& c : cases)
        EXPECT_EQ(journal_->Import({c.m}, {}).Added, c.added) << c.what;
}

TEST_P(JournalTest, RussianAndEnglishSavesAreTheSameMeasurementsFoundByEitherName)
{
    // SampleArchive(1, 20, 2) gives numbers 1..20 in two materials, with the odd numbers in
    // material 1. Each material therefore holds 10 measurements.
    Measurements russian = SampleArchive(1, 20, 2);
    Measurements english = russian;
    // The Russian save keeps only the Russian name and the English save only the English one;
    // Material follows the kept name in each.
    for (Measurement& m : russian) {
        m.MaterialEn.clear();
        m.Material = m.MaterialRu;
    }
    for (Measurement& m : english) {
        m.MaterialRu.clear();
        m.Material = m.MaterialEn;
    }
    // The source's third field is the file name, as Source.File shows below; the read time and the
    // meter version stay empty here.
    EXPECT_EQ(journal_->Import(russian, {{}, {}, QStringLiteral("ru.tl")}).Added, 20);
    // The English save adds nothing. Its numbers, moments and values are already there under the
    // Russian names, and names are not part of the identity.
    EXPECT_EQ(journal_->Import(english, {{}, {}, QStringLiteral("en.tl")}).Added, 0);
    // A read knows both names and joins them.
    EXPECT_EQ(journal_->Import(SampleArchive(1, 20, 2), {}).Added, 0);
    // Either name finds the same ten measurements. After the read, both names are filled in, while
    // the file stays that of the first import.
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
    // The moment is 1 March 08:00 plus number minutes, and number % 3 picks the material. So
    // numbers 0..4319 run to 07:59 on 4 March.
    journal_->Import(SampleArchive(0, 3 * 1440, 3), {}); // three days, a minute apart
    struct Case {
        const char* what;
        JournalFilter filter;
        size_t expected;
    };
    // Material 2 is number % 3 == 2, which is 1440 of 4320. 2 March starts 960 minutes after the
    // first measurement, so it holds numbers 960..2399, 1440 of them. "From that day on" is
    // 960..4319, 3360 = 2 × 1440 + 480.
    JournalFilter material;
    material.Material = QStringLiteral("Material 2");
    JournalFilter day;
    day.From = day.To = QDate(2024, 3, 2);
    JournalFilter fromDay;
    fromDay.From = QDate(2024, 3, 2);
    // Values are 0.05 + (number % 997) / 10000. The range 0.0500..0.0509 takes the first ten
    // numbers of each run of 997; those runs start at 0, 997, 1994, 2991 and 3988, giving 5 × 10 =
    // 50.
    JournalFilter values;
    values.Min = 0.0500;
    values.Max = 0.0509; // number % 997 in 0..9
    // 2 March holds 480 measurements of material 0; the limit cuts them to 100.
    JournalFilter all = day;
    all.Material = QStringLiteral("Материал 0");
    all.Limit = 100;
    // A material filter matches the whole name: "Material" is part of every name but equals none
    // of them.
    JournalFilter unknown;
    unknown.Material = QStringLiteral("Material");
    // Material 2 has 1440 measurements; skipping 1000 leaves 440, within the limit of 1000.
    JournalFilter lastPage = material;
    lastPage.Limit = 1000;
    lastPage.Offset = 1000;
    const Case cases[] = {{"material", material, 1440},
                          {"one day", day, 1440},
                          {"from a day on", fromDay, 2 * 1440 + 480},
                          {"values", values, 50},
                          {"all, limited", all, 100},
                          {"no such material", unknown, 0},
                          {"a page after the first 1000", lastPage, 440}};
    for (const Case& c : cases) {
        const auto entries = journal_->List(c.filter);
        EXPECT_EQ(entries.size(), c.expected) << c.what;
        // Each row's date and time are turned into one moment, to the second, and that moment must
        // never go back from one row to the next, whatever the filter.
        for (size_t i = 1; i < entries.size(); ++i)
            EXPECT_LE(
                entries[i - 1].Taken.Date.startOfDay().addSecs(entries[i - 1].Taken.Time.msecsSinceStartOfDay() / 1000),
                entries[i].Taken.Date.startOfDay().addSecs(entries[i].Taken.Time.msecsSinceStartOfDay() / 1000))
                << c.what << ": by moment";
    }
}

// Four foam values a day apart and one brick value; the brick must stay out of the foam figures.
TEST_P(JournalTest, StatisticsOfTheFilter)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(10, 0, 0));
    Measurements taken;
    const double values[] = {0.1, 0.2, 0.3, 0.4};
    for (int i = 0; i < 4; ++i)
        taken.push_back(
            SampleMeasurement(i, start.addDays(i), values[i], QStringLiteral("Пенопласт"), QStringLiteral("Foam")));
    taken.push_back(SampleMeasurement(9, start, 1.0, QStringLiteral("Кирпич"), QStringLiteral("Brick")));
    journal_->Import(taken, {});
    JournalFilter filter;
    filter.Material = QStringLiteral("Foam");
    const JournalStatistics statistics = journal_->Statistics(filter);
    ASSERT_EQ(statistics.Materials.size(), 1u);
    // Mean: (0.1 + 0.2 + 0.3 + 0.4) / 4 = 0.25. Squared deviations: 0.0225 + 0.0025 + 0.0025 +
    // 0.0225 = 0.05; divided by n - 1 = 3 and rooted, that gives 0.129099. Variation: 0.129099 /
    // 0.25 × 100 = 51.64 percent.
    const JournalFigures& foam = statistics.Overall;
    EXPECT_EQ(foam.Count, 4);
    EXPECT_NEAR(foam.Mean, 0.25, 1e-12);
    EXPECT_NEAR(foam.StandardDeviation, 0.1290994448735806, 1e-12);
    EXPECT_NEAR(foam.VariationPercent, 51.63977794943222, 1e-9);
    EXPECT_DOUBLE_EQ(foam.Minimum, 0.1);
    EXPECT_DOUBLE_EQ(foam.Maximum, 0.4);
    // First and Last are the earliest and latest moments the filter keeps: the first foam day and
    // three days later.
    EXPECT_EQ(foam.First, start);
    EXPECT_EQ(foam.Last, start.addDays(3));
    EXPECT_EQ(statistics.Materials[0].MaterialEn, QStringLiteral("Foam"));
    // With no filter the brick joins in: five measurements over two materials.
    EXPECT_EQ(journal_->Statistics({}).Overall.Count, 5);
    EXPECT_EQ(journal_->Statistics({}).Materials.size(), 2u);
}

// The two imports overlap on numbers 1 and 2. Only number 3 comes from the second import, so it is
// the only row with that import's source.
TEST_P(JournalTest, KeepsWhereEachCameFromAndWhenItEntered)
{
    const QDateTime readAt(QDate(2024, 6, 1), QTime(12, 30, 15));
    // Taken before the import in whole seconds, so an EnteredAt compared at second precision
    // cannot be earlier.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // The source fields are read time, meter version and file. A read from the meter here has no
    // file, and the file import below has no read time.
    journal_->Import(SampleArchive(1, 2), {readAt, QStringLiteral("TLM-1.1 v2  12.12.2016"), {}});
    journal_->Import(SampleArchive(1, 3), {{}, {}, QStringLiteral("/home/lab/Архив.tl")});
    const auto entries = journal_->List({});
    ASSERT_EQ(entries.size(), 3u);
    // The default list runs by moment. So entries[0] is number 1 from the first import, and
    // entries[2] is number 3 from the second.
    EXPECT_EQ(entries[0].Source.ReadAt, readAt);
    EXPECT_EQ(entries[0].Source.MeterVersion, QStringLiteral("TLM-1.1 v2  12.12.2016"));
    EXPECT_TRUE(entries[0].Source.File.isEmpty());
    EXPECT_GE(entries[0].EnteredAt.toSecsSinceEpoch(), before);
    EXPECT_FALSE(entries[2].Source.ReadAt.isValid());
    EXPECT_EQ(entries[2].Source.File, QStringLiteral("/home/lab/Архив.tl"));
    // The value is compared by ValueKey, its stored form, rather than as a double.
    EXPECT_EQ(entries[2].Taken.ValueKey(), SampleArchive(1, 3)[2].ValueKey());
    EXPECT_EQ(entries[2].Taken.RecordNumber, 3);
}

TEST_P(JournalTest, HostileTextsAreStoredAndFoundVerbatim)
{
    // The NUL is appended as a QChar, so it sits inside the string and the text after it still
    // belongs to the name.
    const QString nul = QString(QStringLiteral("nul")) + QChar(0) + QStringLiteral("inside");
    // Quotes, an SQL fragment, LIKE wildcards, a NUL and a 65537-character name must all be stored
    // and matched as exact text.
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
        // Each name gets its own record number and second, so six different measurements are
        // imported.
        ++number;
        taken.push_back(SampleMeasurement(number, start.addSecs(number), 0.5, name, name + QStringLiteral("'en")));
    }
    const QString file = QStringLiteral("/tmp/it's; -- %.tl");
    // The meter version and the file name carry the same kinds of text as the names.
    journal_->Import(taken, {{}, nul + QStringLiteral("'; --"), file});
    EXPECT_EQ(journal_->Count(), static_cast<long long>(std::size(names)));
    for (const QString& name : names) {
        JournalFilter filter;
        filter.Material = name;
        const auto entries = journal_->List(filter);
        // Only the first 40 characters go into the failure message, which keeps the 64 Ki name out
        // of the output.
        ASSERT_EQ(entries.size(), 1u) << name.left(40).toStdString();
        EXPECT_EQ(entries[0].Taken.MaterialRu, name);
        EXPECT_EQ(entries[0].Taken.MaterialEn, name + QStringLiteral("'en"));
        EXPECT_EQ(entries[0].Source.File, file);
        EXPECT_EQ(entries[0].Source.MeterVersion, nul + QStringLiteral("'; --"));
        // The English name, with its quote, finds the same single measurement.
        filter.Material = name + QStringLiteral("'en");
        EXPECT_EQ(journal_->List(filter).size(), 1u);
    }
    // Neither "100% wool_" nor "%" equals "100%". An empty list therefore shows that the % was
    // matched as itself.
    JournalFilter wildcard;
    wildcard.Material = QStringLiteral("100%");
    EXPECT_TRUE(journal_->List(wildcard).empty()) << "a % in a filter is a percent sign, not a wildcard";
}

// The journal is closed first so that a separate connection can raise the stored schema version
// past the one this program knows.
TEST_P(JournalTest, NewerSchemaIsRefusedAndLeftAsItIs)
{
    journal_->Import(SampleArchive(1, 5), {});
    journal_.reset();
    {
        // The connection is named so it leaves the default one alone, and it lives in its own
        // block because removeDatabase below needs every QSqlDatabase copy gone.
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
    // For SQLite the file's bytes are kept, to show afterwards that the refused open wrote
    // nothing.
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
        // The message must name the version found and the location. The error is a
        // JournalFileUnusable only for SQLite.
        EXPECT_TRUE(error.Message().contains(QStringLiteral("99"))) << error.what();
        EXPECT_TRUE(error.Message().contains(location_.Describe())) << error.what();
        EXPECT_EQ(dynamic_cast<const JournalFileUnusable*>(&error) != nullptr, location_.Kind == JournalKind::Sqlite)
            << "a journal in another file is a way out only for a file";
    }
    if (location_.Kind == JournalKind::Sqlite) {
        QFile file(location_.Path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}

// One child imports 0..19999, the other 10000..29999, and this process 5000..24999, all at the
// same time. Together they cover 0..29999.
TEST_P(JournalTest, TwoImportersAtOnceBothFinishNothingTwice)
{
    auto one = StartChild(0, 20000);
    auto other = StartChild(10000, 20000);
    // Runs while both children are importing, so the three imports overlap in time.
    const ImportCount mine = journal_->Import(SampleArchive(5000, 20000), {});
    for (QProcess* child : {one.get(), other.get()}) {
        // Up to 60 s per child; a child's standard error is printed if its exit code is not 0.
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    EXPECT_EQ(journal_->Count(), 30000);
    // Each child prints its counts on standard output; the first space-separated field is read as
    // its Added count.
    const QList<QByteArray> a = one->readAllStandardOutput().trimmed().split(' ');
    const QList<QByteArray> b = other->readAllStandardOutput().trimmed().split(' ');
    // Each of the 30000 numbers must be added by exactly one importer, so the three Added counts
    // sum to 30000 and the journal holds no number twice.
    EXPECT_EQ(a[0].toInt() + b[0].toInt() + mine.Added, 30000);
    EXPECT_EQ(journal_->List({}).size(), 30000u);
}

// Killed at random points of its import (SIGKILL, 50 times): the journal holds
// all of that import or none of it, opens cleanly, and the next import of the
// same measurements completes.
// A PostgreSQL client killed after it sent its COMMIT does not stop the
// server from committing: until the killed client's server process has ended,
// its import may still land. Waits for every other connection to the
// journal's database to end.
void WaitForOtherConnectionsToEnd(const JournalLocation& location)
{
    {
        // A separate named connection to the same database, opened with the location's user and
        // options.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("others"));
        db.setDatabaseName(location.Database);
        db.setUserName(location.User);
        db.setConnectOptions(location.Options);
        ASSERT_TRUE(db.open());
        QElapsedTimer clock;
        clock.start();
        // Polls every 5 ms for other sessions on this database, leaving out its own through
        // pg_backend_pid. A query that returns no row counts as not done yet.
        for (;;) {
            QSqlQuery query(db);
            ASSERT_TRUE(
                query.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND pid <> pg_backend_pid()")));
            if (query.next() && query.value(0).toInt() == 0)
                break;
            // After 30 s the assertion fails and returns from this helper, and the failure is
            // recorded for the running case.
            ASSERT_LT(clock.elapsed(), 30000) << "a killed client's connection never ended";
            QThread::msleep(5);
        }
        db.close();
    }
    // Called after the block ends, so no QSqlDatabase copy of this connection is still alive.
    QSqlDatabase::removeDatabase(QStringLiteral("others"));
}

TEST_P(JournalTest, KilledImportLeavesAllOrNothing)
{
    constexpr int kRuns = 50;
    constexpr int kPerImport = 5000;
    QElapsedTimer clock;
    clock.start();
    // The first child runs to the end to time one import of 5000. Its numbers start at 1000000,
    // far from the 0..249999 the runs use, and its 5000 rows are the first expected count.
    auto timed = StartChild(1000000, kPerImport);
    ASSERT_TRUE(timed->waitForFinished(60000));
    ASSERT_EQ(timed->exitCode(), 0);
    // At least 5 ms, so the random sleeps still span a useful range when the timed import was very
    // fast.
    const int childMs = std::max<int>(static_cast<int>(clock.elapsed()), 5);
    long long expected = kPerImport;
    // A fixed seed gives the same sleep times every time the test runs.
    QRandomGenerator random(21);
    int killedMidway = 0;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 first = run * kPerImport;
        auto child = StartChild(first, kPerImport);
        // bounded(childMs + 1) gives 0..childMs ms, so the kill can land before, during or after
        // the child's import.
        QThread::msleep(random.bounded(childMs + 1));
        ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
        child->waitForFinished(10000);
        // A child ended by SIGKILL does not exit normally, so NormalExit means it finished before
        // the signal arrived.
        const bool finished = child->exitStatus() == QProcess::NormalExit;
        // The journal is closed and opened again after every kill, so each opening sees exactly
        // what the killed child left behind.
        journal_.reset();
        if (location_.Kind == JournalKind::Postgres)
            WaitForOtherConnectionsToEnd(location_);
        journal_ = Reopen();
        const long long count = journal_->Count();
        // All or nothing: either none of the child's 5000 rows landed, or all of them did.
        EXPECT_TRUE(count == expected || count == expected + kPerImport) << "run " << run << ": " << count;
        // The same numbers are imported again. Added and Known must together be 5000, and Added is
        // 0 exactly when the child's import had landed whole.
        const ImportCount next = journal_->Import(SampleArchive(first, kPerImport), {});
        EXPECT_EQ(next.Added + next.Known, kPerImport);
        EXPECT_EQ(next.Added == 0, count == expected + kPerImport) << "run " << run;
        // Counts the runs where the child was killed and left nothing behind.
        killedMidway += !finished && next.Added == kPerImport;
        // Whatever the child did, after the re-import the journal also holds this run's 5000.
        expected += kPerImport;
        EXPECT_EQ(journal_->Count(), expected);
    }
    EXPECT_GT(killedMidway, 0) << "no kill came before the end of an import";
}

// The figures of the statistics, computed here from the values themselves.
struct Expected {
    // Count, mean, sample standard deviation, minimum and maximum.
    long long n = 0;
    double mean = 0, sd = 0, min = 0, max = 0;
};

Expected ExpectedOf(const std::vector<double>& values)
{
    // The list must not be empty, since the minimum and maximum are read through the iterators
    // that min_element and max_element return.
    Expected e;
    e.n = static_cast<long long>(values.size());
    e.min = *std::min_element(values.begin(), values.end());
    e.max = *std::max_element(values.begin(), values.end());
    for (double v : values)
        e.mean += v;
    e.mean /= static_cast<double>(e.n);
    double squares = 0;
    for (double v : values)
        squares += (v - e.mean) * (v - e.mean);
    // Dividing by n - 1 gives the sample standard deviation, the same kind as the figures worked
    // out in StatisticsOfTheFilter.
    e.sd = std::sqrt(squares / static_cast<double>(e.n - 1));
    return e;
}

void ExpectFigures(const JournalFigures& figures, const std::vector<double>& values, const char* what)
{
    // The count must match exactly. The mean and deviation must agree within 1e-9, the variation
    // percent within 1e-7 because it is a ratio scaled by 100, and the minimum and maximum within
    // a few ulps.
    const Expected e = ExpectedOf(values);
    EXPECT_EQ(figures.Count, e.n) << what;
    EXPECT_NEAR(figures.Mean, e.mean, 1e-9) << what;
    EXPECT_NEAR(figures.StandardDeviation, e.sd, 1e-9) << what;
    EXPECT_NEAR(figures.VariationPercent, e.sd / e.mean * 100.0, 1e-7) << what;
    EXPECT_DOUBLE_EQ(figures.Minimum, e.min) << what;
    EXPECT_DOUBLE_EQ(figures.Maximum, e.max) << what;
}

std::vector<double> ValuesOf(const std::vector<JournalEntry>& entries)
{
    std::vector<double> values;
    for (const JournalEntry& entry : entries)
        values.push_back(entry.Taken.Value);
    return values;
}

// A sample that has only a name; its other fields keep their defaults.
JournalSample Named(const QString& name)
{
    JournalSample sample;
    sample.Name = name;
    return sample;
}

// A filter with only a row limit.
JournalFilter Limited(int rows)
{
    JournalFilter filter;
    filter.Limit = rows;
    return filter;
}

// A filter that keeps only the members of the named sample.
JournalFilter SampleFilter(const QString& name)
{
    JournalFilter filter;
    filter.Sample = name;
    return filter;
}

TEST_P(JournalTest, SamplesFromAFilterOrIdsWithTheFiguresOfTheirMembers)
{
    // 100 measurements in four materials. Материал 1 is number % 4 == 1, which gives 25 of them.
    journal_->Import(SampleArchive(0, 100, 4), {});
    JournalFilter material;
    material.Material = QStringLiteral("Материал 1");
    JournalSample byFilter;
    byFilter.Name = QStringLiteral("Образец 1");
    byFilter.Material = QStringLiteral("Газобетон");
    byFilter.SampleId = QStringLiteral("ГБ-7");
    byFilter.Operator = QStringLiteral("Иванов");
    byFilter.Received = QDate(2024, 2, 28);
    byFilter.Notes = QStringLiteral("из партии 3");
    // AddSample returns the number of members it took in.
    EXPECT_EQ(journal_->AddSample(byFilter, material), 25);
    // The first ten measurements, some of them in the first sample too, one id twice, one unknown.
    std::vector<qint64> ids;
    // The default order is by moment, so the first ten rows are numbers 0..9.
    for (const JournalEntry& entry : journal_->List(Limited(10)))
        ids.push_back(entry.Id);
    // A repeated id is taken once and an unknown id is skipped, so 12 ids give 10 members.
    ids.push_back(ids.front());
    ids.push_back(999999);
    EXPECT_EQ(journal_->AddSample(Named(QStringLiteral("B")), ids), 10);

    const auto samples = journal_->Samples();
    ASSERT_EQ(samples.size(), 2u);
    // The later sample "B" is expected first; samples[1] is the one made from the filter.
    EXPECT_EQ(samples[0].Sample.Name, QStringLiteral("B"));
    const JournalSample& kept = samples[1].Sample;
    // Every descriptive field of the first sample must come back unchanged.
    EXPECT_EQ(std::tie(kept.Name, kept.Material, kept.SampleId, kept.Operator, kept.Received, kept.Notes),
              std::tie(byFilter.Name, byFilter.Material, byFilter.SampleId, byFilter.Operator, byFilter.Received,
                       byFilter.Notes));
    const auto members = journal_->List(material);
    // The sample's figures must equal those computed here from the measurements its filter matches
    // now. Its first and last moments must be those of the first and last of them in list order.
    ExpectFigures(samples[1].Figures, ValuesOf(members), "by filter");
    EXPECT_EQ(samples[1].Figures.First, QDateTime(members.front().Taken.Date, members.front().Taken.Time));
    EXPECT_EQ(samples[1].Figures.Last, QDateTime(members.back().Taken.Date, members.back().Taken.Time));
    ExpectFigures(samples[0].Figures, ValuesOf(journal_->List(Limited(10))), "by ids");
    EXPECT_EQ(journal_->List(SampleFilter(QStringLiteral("B"))).size(), 10u);

    // Samples take part in the other filters.
    JournalFilter both = SampleFilter(QStringLiteral("B"));
    both.Material = QStringLiteral("Material 1");
    EXPECT_EQ(journal_->List(both).size(), 3u); // numbers 1, 5, 9
    // A second sample with an existing name is refused, with that name in the message. The refused
    // call must not have put all 100 measurements into B.
    try {
        journal_->AddSample(Named(QStringLiteral("B")), JournalFilter{});
        FAIL() << "a second sample of one name";
    } catch (const JournalError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("B"))) << error.what();
    }
    EXPECT_EQ(journal_->List(SampleFilter(QStringLiteral("B"))).size(), 10u) << "the refused sample changed nothing";
}

TEST_P(JournalTest, RemovedMeasurementLeavesEverySampleItWasIn)
{
    // Numbers 0..19 in two materials; Material 0 holds the even numbers.
    journal_->Import(SampleArchive(0, 20, 2), {});
    EXPECT_EQ(journal_->AddSample(Named(QStringLiteral("all")), JournalFilter{}), 20);
    JournalFilter material;
    material.Material = QStringLiteral("Material 0");
    EXPECT_EQ(journal_->AddSample(Named(QStringLiteral("even")), material), 10);
    const auto even = journal_->List(material);
    // The smallest value of both samples and the last one in the journal.
    EXPECT_EQ(journal_->Remove({even.front().Id, even.back().Id, 999999}), 2);
    EXPECT_EQ(journal_->Count(), 18);
    const auto samples = journal_->Samples();
    ASSERT_EQ(samples.size(), 2u);
    // Both samples' figures follow the removal: "even" drops from 10 members to 8.
    ExpectFigures(samples[0].Figures, ValuesOf(journal_->List({})), "all");
    ExpectFigures(samples[1].Figures, ValuesOf(journal_->List(material)), "even");
    EXPECT_EQ(samples[1].Figures.Count, 8);
    // Queries the tables directly: no membership row may point at a measurement that is gone.
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT count(*) FROM sample_members WHERE measurement_id NOT IN "
                                                "(SELECT id FROM measurements)")})
                  .toLongLong(),
              0)
        << "nothing dangles";
    // The removed measurement read again is a new one, in no sample.
    journal_->Import(SampleArchive(18, 2, 2), {});
    // Numbers 18 and 19 are imported again. Number 18 comes back as a new measurement and 19 is
    // known, so "all" keeps its 18 members.
    EXPECT_EQ(journal_->List(SampleFilter(QStringLiteral("all"))).size(), 18u);
    for (const JournalEntry& entry : journal_->List({}))
        EXPECT_NE(entry.Id, even.back().Id) << "a removed measurement's number is not given again";
}

TEST_P(JournalTest, HostileSampleTextsAndAnEmptySample)
{
    // Six measurements in two materials. The samples are named with texts that must survive
    // quoting, and a NUL that must not cut them short.
    journal_->Import(SampleArchive(0, 6, 2), {});
    const QString longName = QString(64 * 1024, QChar(0x416)); // 64 Ki letters, 128 KiB of UTF-8
    const QString quotes = QStringLiteral("O'Brien \"x\"; DROP TABLE samples; --");
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    JournalFilter nothing;
    // All values are near 0.05, so a minimum of 5.0 matches none, and the sample named quotes is
    // made with no members.
    nothing.Min = 5.0;
    for (const QString& name : {longName, quotes, nul}) {
        JournalSample sample;
        sample.Name = sample.Material = sample.SampleId = sample.Operator = sample.Notes = name;
        // Every text field of the sample holds the same hostile text.
        EXPECT_EQ(journal_->AddSample(sample, name == quotes ? nothing : JournalFilter{}), name == quotes ? 0 : 6);
    }
    // If the NUL ended the name, this name and nul would both be "a", and this call would be
    // refused as a second sample of one name.
    EXPECT_EQ(journal_->AddSample(Named(nul + QStringLiteral("c")), JournalFilter{}), 6)
        << "a NUL does not end the name";
    for (const QString& name : {longName, quotes, nul}) {
        // SampleNamed gives an empty result for an unknown name, so the result is checked before
        // use.
        const auto found = journal_->SampleNamed(name);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Sample.Name, name);
        EXPECT_EQ(found->Sample.Notes, name);
        EXPECT_EQ(found->Sample.Operator, name);
        // No date was given, so Received stays invalid.
        EXPECT_FALSE(found->Sample.Received.isValid());
    }
    const auto empty = journal_->SampleNamed(quotes);
    // A sample with no members has count 0 and a NaN mean, not a mean of 0.
    EXPECT_EQ(empty->Figures.Count, 0);
    EXPECT_TRUE(std::isnan(empty->Figures.Mean));
    EXPECT_TRUE(journal_->List(SampleFilter(quotes)).empty());
    // "a" is the text before the NUL; it names no sample and lists nothing.
    EXPECT_FALSE(journal_->SampleNamed(QStringLiteral("a")));
    EXPECT_TRUE(journal_->List(SampleFilter(QStringLiteral("a"))).empty()) << "no such sample: nothing";
    // Samples never add measurements: the journal still holds the six imported.
    EXPECT_EQ(journal_->Count(), 6);
}

std::vector<qint64> IdsOf(const std::vector<JournalEntry>& entries)
{
    std::vector<qint64> ids;
    for (const JournalEntry& entry : entries)
        ids.push_back(entry.Id);
    return ids;
}

TEST_P(JournalTest, NotesAreKeptAndFoundVerbatimWithTheNames)
{
    // 40 measurements, numbers 0..39 in four materials; notes go on the first five in list order.
    journal_->Import(SampleArchive(0, 40, 4), {});
    const auto entries = journal_->List({});
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString notes[] = {
        QStringLiteral("O'Brien \"x\"; DROP TABLE measurement_notes; --"), QStringLiteral("50% wet_ish"),    nul,
        QString(64 * 1024, QChar(0x416)) + QStringLiteral("end"),          QStringLiteral("трещина в углу"),
    };
    for (size_t i = 0; i < std::size(notes); ++i)
        journal_->SetNotes(entries[i].Id, notes[i]);
    // An unknown id changes nothing and adds no notes row, as the count of 4 at the end shows.
    journal_->SetNotes(999999, QStringLiteral("nobody's")); // no such measurement: nothing
    for (size_t i = 0; i < std::size(notes); ++i) {
        JournalFilter one;
        // A one-id Ids filter reads each note back exactly.
        one.Ids = {entries[i].Id};
        const auto found = journal_->List(one);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].Notes, notes[i]) << i;
    }
    struct Case {
        const char* what;
        QString text;
        size_t expected; // measurements found
    };
    // Text matches part of the notes or of either material name, with case and bytes as given and
    // % and _ as ordinary characters. "ериал 1" hits the 10 measurements of material 1 by name,
    // and "a" hits all 40 through "Material".
    const Case cases[] = {
        {"quotes and a semicolon", QStringLiteral("'Brien \"x\"; DROP"), 1},
        {"a percent sign is itself", QStringLiteral("%"), 1},
        {"an underscore is itself", QStringLiteral("t_i"), 1},
        {"NUL inside", QStringLiteral("a") + QChar(0), 1},
        {"the end of 64 KiB", QStringLiteral("ЖЖend"), 1},
        {"Russian notes", QStringLiteral("в углу"), 1},
        {"part of a material's name, either language", QStringLiteral("ериал 1"), 10},
        {"a letter of every English name", QStringLiteral("a"), 40},
        {"nothing", QStringLiteral("no such text"), 0},
        {"case counts, byte for byte", QStringLiteral("трещина В"), 0},
    };
    // List, Count and Statistics must agree on the same text filter.
    for (const Case& c : cases) {
        JournalFilter filter;
        filter.Text = c.text;
        EXPECT_EQ(journal_->List(filter).size(), c.expected) << c.what;
        EXPECT_EQ(journal_->Count(filter), static_cast<long long>(c.expected)) << c.what;
        EXPECT_EQ(journal_->Statistics(filter).Overall.Count, static_cast<long long>(c.expected)) << c.what;
    }
    // The text and the other conditions together: notes of a measurement of material 1 and one of material 0.
    JournalFilter both;
    // Text and Material apply together: of the measurements whose text holds "1", only those of
    // Material 1 are kept.
    both.Text = QStringLiteral("1");
    both.Material = QStringLiteral("Material 1");
    EXPECT_EQ(journal_->List(both).size(), 10u);
    // Empty notes clear the note. entries[1] held "50% wet_ish", so afterwards "%" finds nothing
    // and the notes table keeps four rows of the five.
    journal_->SetNotes(entries[1].Id, {});
    JournalFilter percent;
    percent.Text = QStringLiteral("%");
    EXPECT_TRUE(journal_->List(percent).empty()) << "empty notes are none";
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT count(*) FROM measurement_notes")}).toInt(), 4);
}

// A text whose materials hold many measurements is read in the list's own
// order, not through the materials' index: the same rows either way; and a
// count is the names' and the notes' halves, each measurement once.
TEST_P(JournalTest, ATextOfManyMeasurementsFindsTheSameRowsInEveryOrder)
{
    // 25000 measurements in three materials, plus a brick from 2020 that is earlier than all of
    // them, so the brick is the first row by moment.
    journal_->Import(SampleArchive(0, 25000, 3), {}); // every name holds "terial"
    journal_->Import({SampleMeasurement(1, QDateTime(QDate(2020, 1, 1), QTime(0, 0)), 0.3, QStringLiteral("Кирпич"),
                                        QStringLiteral("Brick"))},
                     {});
    // The brick's names and notes lack "terial", so the text search below must leave it out.
    const qint64 brick = journal_->List(Limited(1)).front().Id;
    journal_->SetNotes(brick, QStringLiteral("Brick, cracked"));
    for (const JournalColumn column : {JournalColumn::Moment, JournalColumn::Value, JournalColumn::Material}) {
        for (const bool descending : {false, true}) {
            JournalFilter everything = Limited(301);
            everything.Order = {column, descending};
            // Expected result: the first 301 rows in this order with the brick taken out, cut to
            // 300. If the brick was not among them, the cut drops the 301st row instead.
            std::vector<qint64> expected = IdsOf(journal_->List(everything));
            expected.erase(std::remove(expected.begin(), expected.end(), brick), expected.end());
            expected.resize(300);
            JournalFilter text = everything;
            text.Limit = 300;
            text.Text = QStringLiteral("terial");
            // The text search, in the same order and with the same limit, must give exactly these
            // ids.
            EXPECT_EQ(IdsOf(journal_->List(text)), expected) << static_cast<int>(column) << descending;
        }
    }
    struct Case {
        const char* text;
        long long expected;
    };
    // Count and List must agree. "Brick" is in both the brick's name and its notes yet counts
    // once. "a" gives 25000 through the English names plus the brick through "cracked" in its
    // notes.
    for (const Case& c : {Case{"terial", 25000}, Case{"cracked", 1}, Case{"Brick", 1}, Case{"a", 25001}}) {
        JournalFilter text;
        text.Text = QString::fromUtf8(c.text);
        EXPECT_EQ(journal_->Count(text), c.expected) << c.text;
        EXPECT_EQ(static_cast<long long>(journal_->List(text).size()), c.expected) << c.text;
    }
}

TEST_P(JournalTest, OnlyTheGivenIds)
{
    // 30 measurements, numbers 0..29 in three materials, listed by moment, so all[i] is number i.
    journal_->Import(SampleArchive(0, 30, 3), {});
    const auto all = journal_->List({});
    JournalFilter some;
    // Id 3 is given twice and 999999 is unknown; the result holds each known id once, in list
    // order.
    some.Ids = {all[3].Id, all[7].Id, all[20].Id, 999999, all[3].Id};
    EXPECT_EQ(IdsOf(journal_->List(some)), (std::vector<qint64>{all[3].Id, all[7].Id, all[20].Id}));
    EXPECT_EQ(journal_->Count(some), 3);
    // The statistics cover the same three values.
    ExpectFigures(journal_->Statistics(some).Overall, {all[3].Taken.Value, all[7].Taken.Value, all[20].Taken.Value},
                  "ids");
    some.Material = QStringLiteral("Material 2"); // numbers 20 of the three
    EXPECT_EQ(IdsOf(journal_->List(some)), (std::vector<qint64>{all[20].Id}));
}

// Every column, both ways: the whole list is in the order (ties by the
// journal's number), and pages read one after another by the last row of
// the one before, or by counting rows, give exactly the whole list.
TEST_P(JournalTest, EveryOrderIsTotalAndPagesFollowOneAnother)
{
    // Repeated numbers, values, materials and moments; some notes, one
    // measurement of the old meter with a range.
    Measurements taken = SampleArchive(0, 60, 3);
    // A second run of numbers 0..29 in two materials, 7 s later. The record numbers, values and
    // names repeat at other moments, so these are new measurements.
    for (Measurement m : SampleArchive(0, 30, 2)) {
        m.Time = m.Time.addSecs(7);
        taken.push_back(m);
    }
    // An old-meter brick with a range, record 5 like another row; 60 + 30 + 1 = 91 rows in all.
    taken.push_back(SampleMeasurement(5, QDateTime(QDate(2023, 1, 1), QTime(1, 1, 1)), 0.0600, QStringLiteral("Кирпич"),
                                      QStringLiteral("Brick"), Generation::Old));
    journal_->Import(taken, {});
    const auto unnoted = journal_->List({});
    // Every ninth row gets notes: "a<i>" at even i and "b" at odd i. So some notes repeat and most
    // rows have none.
    for (size_t i = 0; i < unnoted.size(); i += 9)
        journal_->SetNotes(unnoted[i].Id, i % 2 ? QStringLiteral("b") : QStringLiteral("a%1").arg(i));
    const auto entries = journal_->List({});
    using Key = std::tuple<QString, qint64, qint64, qint64, qint64>;
    // Builds the sort key for each column, with the moment in UTC seconds. The row's id, added in
    // the comparator below, breaks every remaining tie.
    auto keyOf = [](const JournalEntry& e, JournalColumn column) -> Key {
        const Measurement& m = e.Taken;
        const qint64 moment = QDateTime(m.Date, m.Time, QTimeZone::utc()).toSecsSinceEpoch();
        switch (column) {
        case JournalColumn::Number:
            return {{}, m.RecordNumber, 0, 0, 0};
        case JournalColumn::Material:
            return {m.Material, moment, m.RecordNumber, 0, 0};
        case JournalColumn::Value:
            return {{}, m.ValueKey(), 0, 0, 0};
        case JournalColumn::Range:
            // Rows without a range get -1 for both keys, so they all tie on the range and fall
            // back to the id.
            return {{}, m.HasRange() ? m.RangeLowKey() : -1, m.HasRange() ? m.RangeHighKey() : -1, 0, 0};
        case JournalColumn::Notes:
            return {e.Notes, 0, 0, 0, 0};
        default:
            // Moment, and any column not listed above, sorts by moment, then record number.
            return {{}, moment, m.RecordNumber, 0, 0};
        }
    };
    const JournalColumn columns[] = {JournalColumn::Moment, JournalColumn::Number, JournalColumn::Material,
                                     JournalColumn::Value,  JournalColumn::Range,  JournalColumn::Notes};
    for (const JournalColumn column : columns) {
        for (const bool descending : {false, true}) {
            const std::string what =
                "column " + std::to_string(static_cast<int>(column)) + (descending ? " descending" : "");
            JournalFilter filter;
            filter.Order = {column, descending};
            const auto whole = journal_->List(filter);
            ASSERT_EQ(whole.size(), entries.size()) << what;
            std::vector<JournalEntry> expected = entries;
            // Materials compare locale-aware by name and notes byte for byte as UTF-8; the rest
            // compare by the tuple. Ties fall to the remaining key parts and then the id.
            // Descending reverses every step, the id included.
            std::sort(expected.begin(), expected.end(), [&](const JournalEntry& a, const JournalEntry& b) {
                Key ka = keyOf(a, column);
                Key kb = keyOf(b, column);
                if (column == JournalColumn::Material && std::get<0>(ka) != std::get<0>(kb)) {
                    const bool less = QString::localeAwareCompare(std::get<0>(ka), std::get<0>(kb)) < 0;
                    return descending ? !less : less;
                }
                if (column == JournalColumn::Notes) {
                    const QByteArray na = std::get<0>(ka).toUtf8();
                    const QByteArray nb = std::get<0>(kb).toUtf8();
                    if (na != nb)
                        return descending ? nb < na : na < nb; // none first, then byte for byte
                }
                const auto ta = std::make_tuple(std::get<1>(ka), std::get<2>(ka), a.Id);
                const auto tb = std::make_tuple(std::get<1>(kb), std::get<2>(kb), b.Id);
                return descending ? tb < ta : ta < tb;
            });
            EXPECT_EQ(IdsOf(whole), IdsOf(expected)) << what;
            std::vector<JournalEntry> byAfter;
            std::vector<JournalEntry> byOffset;
            // Seven rows a page. One way passes the last row read as After; the other skips 7 ×
            // page rows. 91 rows take 13 pages, and the cap of 20 ends the loop even if paging by
            // After stalls.
            for (int page = 0; page < 20 && byAfter.size() < whole.size(); ++page) {
                JournalFilter next = filter;
                next.Limit = 7;
                if (!byAfter.empty())
                    next.After = std::make_shared<const JournalEntry>(byAfter.back());
                for (JournalEntry& entry : journal_->List(next))
                    byAfter.push_back(std::move(entry));
                JournalFilter counted = filter;
                counted.Limit = 7;
                counted.Offset = 7 * page;
                for (JournalEntry& entry : journal_->List(counted))
                    byOffset.push_back(std::move(entry));
            }
            // Both ways of paging must join into exactly the whole list, with no row repeated or
            // skipped.
            EXPECT_EQ(IdsOf(byAfter), IdsOf(whole)) << what << ": pages after the last row";
            EXPECT_EQ(IdsOf(byOffset), IdsOf(whole)) << what << ": pages by rows counted";
        }
    }
}

TEST_P(JournalTest, TakenOutAndPutBackAsTheyWere)
{
    // Numbers 0..19 come from a meter read and 20..24 from a file. Material 0, the even numbers of
    // 0..24, has 13 members.
    journal_->Import(SampleArchive(0, 20, 2),
                     {QDateTime(QDate(2024, 4, 4), QTime(4, 4, 4)), QStringLiteral("TLM-1.1 v2"), {}});
    journal_->Import(SampleArchive(20, 5, 2), {{}, {}, QStringLiteral("/tmp/old.tl")});
    JournalFilter material;
    material.Material = QStringLiteral("Material 0");
    EXPECT_EQ(journal_->AddSample(Named(QStringLiteral("even")), material), 13);
    EXPECT_EQ(journal_->AddSample(Named(QStringLiteral("all")), JournalFilter{}), 25);
    const auto before = journal_->List({});
    const auto samplesBefore = journal_->Samples();
    // The smallest and largest number of sample "even", one from each import; one unknown.
    const std::vector<qint64> ids = {before[0].Id, before[24].Id, 999999};
    // The note on the first removed row must vanish with it and come back with it.
    journal_->SetNotes(before[0].Id, QStringLiteral("cracked; 'x' --"));
    // TakeOut returns what it removed so that PutBack can restore it; the unknown id gives no row.
    const JournalRemoval removal = journal_->TakeOut(ids);
    ASSERT_EQ(removal.Rows.size(), 2u);
    EXPECT_EQ(journal_->Count(), 23);
    // The sample loses both rows (13 - 2 = 11), and the notes table is left empty.
    EXPECT_EQ(journal_->SampleNamed(QStringLiteral("even"))->Figures.Count, 11);
    EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT count(*) FROM measurement_notes")}).toInt(), 0);

    // PutBack must restore ids, sources, entry times, fields, notes and memberships, so the list
    // and every sample's figures equal those from before.
    journal_->PutBack(removal);
    const auto after = journal_->List({});
    ASSERT_EQ(after.size(), before.size());
    // Compared row by row in list order, so the restored rows must also sort into the same places.
    for (size_t i = 0; i < after.size(); ++i) {
        const JournalEntry& a = before[i];
        const JournalEntry& b = after[i];
        EXPECT_EQ(std::tie(a.Id, a.Source.ReadAt, a.Source.MeterVersion, a.Source.File, a.EnteredAt),
                  std::tie(b.Id, b.Source.ReadAt, b.Source.MeterVersion, b.Source.File, b.EnteredAt))
            << i;
        EXPECT_EQ(std::tie(a.Taken.RecordNumber, a.Taken.Value, a.Taken.Date, a.Taken.Time, a.Taken.MaterialRu,
                           a.Taken.MaterialEn),
                  std::tie(b.Taken.RecordNumber, b.Taken.Value, b.Taken.Date, b.Taken.Time, b.Taken.MaterialRu,
                           b.Taken.MaterialEn))
            << i;
    }
    EXPECT_EQ(after[0].Notes, QStringLiteral("cracked; 'x' --"));
    const auto samplesAfter = journal_->Samples();
    ASSERT_EQ(samplesAfter.size(), samplesBefore.size());
    for (size_t i = 0; i < samplesAfter.size(); ++i) {
        const JournalFigures& a = samplesBefore[i].Figures;
        const JournalFigures& b = samplesAfter[i].Figures;
        EXPECT_EQ(std::tie(a.Count, a.Mean, a.StandardDeviation, a.Minimum, a.Maximum, a.First, a.Last),
                  std::tie(b.Count, b.Mean, b.StandardDeviation, b.Minimum, b.Maximum, b.First, b.Last))
            << samplesAfter[i].Sample.Name.toStdString();
    }
}

TEST_P(JournalTest, PutBackAfterAnImportBroughtTheSameMeasurementAgain)
{
    // Four measurements; number 1's row is put in sample s and given a note.
    journal_->Import(SampleArchive(0, 4, 2), {});
    const auto before = journal_->List({});
    journal_->AddSample(Named(QStringLiteral("s")), std::vector<qint64>{before[1].Id});
    journal_->SetNotes(before[1].Id, QStringLiteral("kept"));
    const JournalRemoval removal = journal_->TakeOut({before[1].Id});
    // The re-import adds number 1 again under a new id.
    EXPECT_EQ(journal_->Import(SampleArchive(0, 4, 2), {}).Added, 1); // the next read brings it back
    // PutBack meets a measurement that is already present. It must not add a second one, and the
    // note and the membership go to the row the import made.
    journal_->PutBack(removal);
    const auto after = journal_->List({});
    ASSERT_EQ(after.size(), 4u) << "once, not twice";
    EXPECT_NE(after[1].Id, before[1].Id) << "the number the import gave it";
    EXPECT_EQ(after[1].Notes, QStringLiteral("kept"));
    EXPECT_EQ(IdsOf(journal_->List(SampleFilter(QStringLiteral("s")))), std::vector<qint64>{after[1].Id});
}

TEST_P(JournalTest, OlderJournalsAreBroughtForward)
{
    // Closed, since each older version gets its own new location below.
    journal_.reset();
    const bool postgres = location_.Kind == JournalKind::Postgres;
    const QString id = postgres ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                : QStringLiteral("INTEGER PRIMARY KEY");
    const QString bytes = postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    // The measurement columns both older versions share. The value_key values 1000 and 3000 read
    // back as 0.1 and 0.3, as the mean of 0.2 below shows.
    const QString measurementColumns = QStringLiteral(
        "moment BIGINT NOT NULL, record_number BIGINT NOT NULL, value_key BIGINT NOT NULL, range_low BIGINT NOT NULL, "
        "range_high BIGINT NOT NULL, generation SMALLINT NOT NULL, material_number SMALLINT, material_id BIGINT NOT "
        "NULL, "
        "import_id BIGINT NOT NULL");
    // Material 1 and import 1, which both measurement rows refer to.
    const QStringList common = {
        QStringLiteral("CREATE TABLE journal_schema (version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE materials (id %1, name_ru %2, name_en %2, digest_ru %2, digest_en %2)")
            .arg(id, bytes),
        QStringLiteral("INSERT INTO materials (name_ru) VALUES ('Кирпич')"),
        QStringLiteral(
            "CREATE TABLE imports (id %1, read_at BIGINT, meter_version %2, file %2, entered_at BIGINT NOT NULL)")
            .arg(id, bytes),
        QStringLiteral("INSERT INTO imports (entered_at) VALUES (1700000000)"),
    };
    // The unique index over moment, number, value and range is the identity the duplicate checks
    // below rely on.
    const QString identity = QStringLiteral("CREATE UNIQUE INDEX measurements_identity ON measurements "
                                            "(moment, record_number, value_key, range_low, range_high)");
    const QString rows =
        QStringLiteral("INSERT INTO measurements (moment, record_number, value_key, range_low, range_high, "
                       "generation, material_number, material_id, import_id) VALUES "
                       "(1709280000, 1, 1000, -1, -1, 1, 0, 1, 1), (1709280060, 2, 3000, -1, -1, 1, 0, 1, 1)");
    // The journals as the first and the second version left them, with two measurements.
    const QStringList first =
        common + QStringList{QStringLiteral("INSERT INTO journal_schema (version) VALUES (1)"),
                             QStringLiteral("CREATE TABLE measurements (%1)").arg(measurementColumns), identity, rows};
    // Version 2 adds the id column that version 1's table lacks; the rows of either version must
    // still have distinct ids after the upgrade.
    const QString numbered = postgres ? QStringLiteral("id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                      : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
    const QStringList second =
        common +
        QStringList{
            QStringLiteral("INSERT INTO journal_schema (version) VALUES (2)"),
            QStringLiteral("CREATE TABLE measurements (%1, %2)").arg(numbered, measurementColumns),
            identity,
            rows,
            QStringLiteral("CREATE TABLE samples (id %1, name %2 NOT NULL, digest %2 NOT NULL, material %2, "
                           "sample_code %2, operator %2, received BIGINT, notes %2, created_at BIGINT NOT NULL)")
                .arg(id, bytes),
            QStringLiteral("CREATE UNIQUE INDEX samples_digest ON samples (digest)"),
            QStringLiteral("CREATE TABLE sample_members (sample_id BIGINT NOT NULL, measurement_id BIGINT NOT NULL, "
                           "PRIMARY KEY (sample_id, measurement_id))")};
    for (const QStringList& older : {first, second}) {
        const int version = &older == &first ? 1 : 2;
        // Each version starts at a location where nothing exists yet.
        location_ = LocationOf(NewJournalText(GetParam())); // nothing there yet
        // For SQLite the folder is made here, because RawSql writes to this path before any
        // Journal has opened it.
        if (!postgres)
            QDir().mkpath(QFileInfo(location_.Path).absolutePath());
        RawSql(location_, older);
        // Opening runs the upgrade; the schema table must then hold the current version.
        journal_ = Reopen();
        EXPECT_EQ(RawSql(location_, {QStringLiteral("SELECT max(version) FROM journal_schema")}).toInt(),
                  kJournalSchemaVersion);
        const auto entries = journal_->List({});
        ASSERT_EQ(entries.size(), 2u) << version;
        EXPECT_NE(entries[0].Id, entries[1].Id);
        // Samples work on the brought-forward rows.
        EXPECT_EQ(journal_->AddSample(Named(QStringLiteral("old")), std::vector<qint64>{entries[0].Id, entries[1].Id}),
                  2);
        EXPECT_DOUBLE_EQ(journal_->SampleNamed(QStringLiteral("old"))->Figures.Mean, 0.2);
        // The identity still holds after the rebuild: the same measurement is known.
        EXPECT_EQ(journal_->Import({entries[0].Taken}, {}).Added, 0) << version;
        // Three new numbers, 100..102, are still added.
        EXPECT_EQ(journal_->Import(SampleArchive(100, 3), {}).Added, 3) << version;
        // Notes and every order, from the third version on.
        journal_->SetNotes(entries[1].Id, QStringLiteral("old one"));
        JournalFilter byNotes;
        byNotes.Text = QStringLiteral("old");
        // Only the second row's notes contain "old".
        EXPECT_EQ(IdsOf(journal_->List(byNotes)), std::vector<qint64>{entries[1].Id}) << version;
        // Cleared so the filter lists everything. By value descending, 0.3 comes before 0.1 and
        // before the archive's 0.0600..0.0602.
        byNotes.Text.reset();
        byNotes.Order = {JournalColumn::Value, true};
        EXPECT_EQ(journal_->List(byNotes).front().Id, entries[1].Id) << version;
    }
}

// Instantiates the parameterised cases above for both backends.
TLM_ON_BOTH_BACKENDS(JournalTest);

// ---- SQLite only: what can be at the journal's path.

QByteArray ContentsOf(const QString& path)
{
    // A file that cannot be opened reads as an empty array, so a missing file compares as empty.
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(SqliteJournal, FileThatIsNoJournalIsRefusedAndLeftAsItIs)
{
    QTemporaryDir folder;
    // The 16-byte literal includes its terminating NUL, matching SQLite's header string. The 4080
    // bytes of 0xff that follow make 4096 bytes that begin like a database but are not one.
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
        // The refusal may come when the journal opens or at the first import. An exception of any
        // other type escapes the loop and fails the case.
        try {
            Journal journal(LocationOf(path));
            journal.Import(SampleArchive(1, 1), {});
            ADD_FAILURE() << c.what << " was taken for a journal";
        } catch (const JournalFileUnusable& error) {
            EXPECT_TRUE(error.Message().contains(path)) << error.what();
        }
        // The path must be left byte for byte as written, and no -wal file may appear beside it.
        EXPECT_EQ(ContentsOf(path), c.bytes) << c.what;
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal"))) << c.what;
    }
}

TEST(SqliteJournal, AnotherProgramsDatabaseIsNotTakenOver)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("other.sqlite"));
    {
        // A valid SQLite database made elsewhere: it has a table but no journal schema.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    const QByteArray before = ContentsOf(path);
    // The journal refuses it without changing a single byte.
    EXPECT_THROW(Journal{LocationOf(path)}, JournalFileUnusable);
    EXPECT_EQ(ContentsOf(path), before);
}

TEST(SqliteJournal, ReadOnlyJournalIsListedButNotAddedTo)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("journal.sqlite"));
    {
        // Made and filled in its own block, so this journal is closed before the permissions
        // change.
        Journal journal(LocationOf(path));
        journal.Import(SampleArchive(1, 3), {});
    }
    // Read rights only, for owner, group and others.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = ContentsOf(path);
    Journal journal(LocationOf(path));
    // The journal opens anyway, reports itself read-only and lists what is there; importing must
    // fail with the path named and leave the file unchanged.
    EXPECT_TRUE(journal.ReadOnly());
    EXPECT_EQ(journal.List({}).size(), 3u);
    try {
        journal.Import(SampleArchive(1, 5), {});
        ADD_FAILURE() << "a read-only journal was added to";
    } catch (const JournalFileUnusable& error) {
        EXPECT_TRUE(error.Message().contains(path)) << error.what();
    }
    EXPECT_EQ(ContentsOf(path), before);
}

TEST(SqliteJournal, CreatesItsFolderAndKeepsWal)
{
    QTemporaryDir folder;
    // Two folders on this path do not exist yet.
    const QString path = folder.filePath(QStringLiteral("deep/er/journal.sqlite"));
    Journal journal(LocationOf(path));
    journal.Import(SampleArchive(1, 3), {});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(ContentsOf(path).startsWith("SQLite format 3"));
    // Checked while the journal is still open.
    EXPECT_EQ(ContentsOf(path).at(18), 2) << "WAL: file format write version 2";
}

// ---- PostgreSQL only: a server that is not there, a wrong password, a
// server stopped mid-import.

TEST(PostgresJournal, UnreachableServerIsNamedWithTheCause)
{
    QTemporaryDir nowhere;
    // An empty temporary folder serves as the host. libpq looks there for a socket and finds none,
    // so the cause is "No such file or directory", in English or in Russian.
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
    // A password file whose only line gives user tlm a wrong password for any host, port and
    // database.
    const QString wrong = folder.filePath(QStringLiteral("pgpass"));
    QFile file(wrong);
    file.open(QIODevice::WriteOnly);
    file.write("*:*:*:tlm:not-the-password\n");
    file.close();
    // libpq ignores a password file that group or others can read, so it is made owner-only.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The previous PGPASSFILE is kept and put back afterwards, after which the same uri opens.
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
    // The password is quoted for SQL by doubling any single quote in it.
    Server().Admin(
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
            .arg(QLatin1String(PostgresServer::kReader),
                 QString::fromLatin1(PostgresServer::kPassword).replace(QLatin1String("'"), QLatin1String("''"))));
    // Read rights on the new database's tables only, granted while connected to that database.
    Server().Admin(
        QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(QLatin1String(PostgresServer::kReader)),
        database);
    // The reader connects through the server's socket folder under its own role.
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
    // The refused import changed nothing.
    EXPECT_EQ(journal.Count(), 10);
}

TEST(PostgresJournal, ServerStoppedMidImportWritesNothingAndTheNextImportWorks)
{
    const QString uri = Server().Uri(Server().NewDatabase());
    Journal journal(LocationOf(uri));
    // 100 measurements go in before the hook is set.
    journal.Import(SampleArchive(1, 100), {});
    // AfterBatch is called with the count written so far. A call with fewer than 10000 written
    // stops the server, so the stop comes in the middle of the import.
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
    // The server is restarted and the hook cleared before the journal is used again.
    Server().Start();
    journal.AfterBatch = nullptr;
    EXPECT_EQ(journal.Count(), 100) << "nothing half-written";
    const ImportCount next = journal.Import(SampleArchive(1, 10000), {});
    // The same 10000 again: 9900 new and the first 100 known, so the stopped import left nothing.
    EXPECT_EQ(next.Added, 9900);
    EXPECT_EQ(next.Known, 100);
}

} // namespace
