// What the journal must never say falsely: values it cannot keep, figures of
// close or huge values, bounds beyond every value, a damaged file read as if
// whole. On both backends where both have it; damage is SQLite's (a page of a
// real file overwritten).

#include "journal/Journal.h"
#include "journal/JournalIntegrity.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

namespace {

using JournalFaults = JournalBackendTest;

const QDateTime kStart(QDate(2024, 3, 1), QTime(8, 0, 0));

Measurement Valued(qint64 number, double value, const QString& material = QStringLiteral("Кирпич"))
{
    return SampleMeasurement(number, kStart.addSecs(60 * number), value, material, {});
}

// A value whose key (ten-thousandths) overflowed 64 bits was stored as
// -922337203685477.6250; now such rows are left out and counted like rows
// without a value, and the others come back exact.
TEST_P(JournalFaults, ValuesTheJournalCannotHoldAreLeftOutAndCounted)
{
    Measurements rows{Valued(1, 0.1234),
                      Valued(2, 922337203685478.0),
                      Valued(3, 1e308),
                      Valued(4, -1e12),
                      Valued(5, 899999999999.5),
                      Valued(6, -899999999999.5),
                      Valued(7, std::numeric_limits<double>::infinity())};
    Measurement hugeRange = Valued(8, 0.2, QStringLiteral("Кирпич"));
    hugeRange.RangeLow = 0.05;
    hugeRange.RangeHigh = 1e300;
    rows.push_back(hugeRange);
    const ImportCount count = journal_->Import(rows, {});
    EXPECT_EQ(count.Added, 3);
    EXPECT_EQ(count.LeftOut, 5);
    std::vector<double> values;
    for (const JournalEntry& entry : journal_->List({}))
        values.push_back(entry.Taken.Value);
    EXPECT_EQ(values, (std::vector<double>{0.1234, 899999999999.5, -899999999999.5}));
}

// The SD of 1e9 + k·1e-4 (k = 1…10 000) was 7.27 from sums of squares; a
// group whose squares overflowed was dropped or failed the whole statement.
// Expected figures: Python's statistics.mean and stdev of the exact decimals
// (Fraction), per group and overall.
TEST_P(JournalFaults, StatisticsKeepTheDigitsOfCloseValuesAndEveryGroup)
{
    Measurements rows;
    for (int k = 1; k <= 10000; ++k)
        rows.push_back(Valued(k, 1e9 + k * 1e-4, QStringLiteral("Близкие")));
    for (const double value : {0.0350, 0.0412, 0.0398})
        rows.push_back(Valued(static_cast<qint64>(rows.size()) + 1, value, QStringLiteral("Обычные")));
    for (const double value : {-899999999999.5, 899999999999.5})
        rows.push_back(Valued(static_cast<qint64>(rows.size()) + 1, value, QStringLiteral("Крайние")));
    ASSERT_EQ(journal_->Import(rows, {}).Added, 10005);

    const JournalStatistics statistics = journal_->Statistics({});
    ASSERT_EQ(statistics.Materials.size(), 3U);
    const struct {
        const char* material;
        long long count;
        double mean;
        double deviation;
    } expected[] = {
        {"Близкие", 10000, 1000000000.50005, 0.28868956799071677},
        {"Крайние", 2, 0.0, 1272792206135.0784},
        {"Обычные", 3, 0.03866666666666667, 0.003251666239535253},
    };
    for (size_t i = 0; i < 3; ++i) {
        const JournalFigures& figures = statistics.Materials[i];
        SCOPED_TRACE(expected[i].material);
        EXPECT_EQ(figures.MaterialRu, QString::fromUtf8(expected[i].material));
        EXPECT_EQ(figures.Count, expected[i].count);
        EXPECT_NEAR(figures.Mean, expected[i].mean, 1e-4 + std::fabs(expected[i].mean) * 1e-15);
        EXPECT_NEAR(figures.StandardDeviation, expected[i].deviation, expected[i].deviation * 1e-9);
    }
    EXPECT_EQ(statistics.Overall.Count, 10005);
    EXPECT_NEAR(statistics.Overall.Mean, 999500250.3748741, 1e-6);
    EXPECT_NEAR(statistics.Overall.StandardDeviation, 12725396868.458033, 12725396868.458033 * 1e-9);
    EXPECT_DOUBLE_EQ(statistics.Overall.Minimum, -899999999999.5);
    EXPECT_DOUBLE_EQ(statistics.Overall.Maximum, 899999999999.5);
}

// `--min 1e300`, `inf` and `nan` listed everything: a bound past every key
// wrapped round to the smallest one.
TEST_P(JournalFaults, BoundsBeyondEveryValueSelectAllOrNone)
{
    ASSERT_EQ(journal_->Import({Valued(1, 0.1), Valued(2, 0.2), Valued(3, -0.3)}, {}).Added, 3);
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::optional<double> min;
        std::optional<double> max;
        long long count;
    } cases[] = {
        {1e300, {}, 0},     {{}, 1e300, 3},    {-1e300, {}, 3}, {{}, -1e300, 0}, {infinity, {}, 0},
        {-infinity, {}, 3}, {{}, infinity, 3}, {nan, {}, 0},    {{}, nan, 0},    {0.15, 1e19, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min.value_or(-1) << " " << c.max.value_or(-1));
        JournalFilter filter;
        filter.Min = c.min;
        filter.Max = c.max;
        EXPECT_EQ(journal_->Count(filter), c.count);
        EXPECT_EQ(static_cast<long long>(journal_->List(filter).size()), c.count);
    }
}

TEST_P(JournalFaults, TheLargestIdIsTheLastMeasurementsNumberAndAWholeJournalPassesItsCheck)
{
    EXPECT_EQ(journal_->LargestId(), 0);
    journal_->Import(SampleArchive(1, 40), {});
    EXPECT_EQ(journal_->LargestId(), 40);
    const JournalIntegrity integrity = CheckJournal(*journal_);
    EXPECT_TRUE(integrity.Problems.isEmpty()) << integrity.Problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(integrity.Checked.isEmpty());
}

TLM_ON_BOTH_BACKENDS(JournalFaults);

// One page of the measurements' table overwritten in a real file: a list gave
// 1 772 of 4 200 rows and an import added into it, both as success. Every
// read that meets the page now fails naming the damage, an import is refused
// before it writes, and the check finds it.
TEST(DamagedJournal, EveryReadThatMeetsADamagedPageSaysSoAndNothingIsAdded)
{
    const QString text = NewJournalText("sqlite");
    const JournalLocation location = LocationOf(text);
    {
        Journal journal(location);
        ASSERT_EQ(journal.Import(SampleArchive(1, 4200), {}).Added, 4200);
    }
    const int pageSize = RawSql(location, {QStringLiteral("PRAGMA page_size")}).toInt();
    const qint64 page = RawSql(location, {QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'measurements' AND "
                                                         "pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 10")})
                            .toLongLong();
    ASSERT_GT(page, 1);
    {
        QFile file(location.Path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(pageSize, '\x5a')), pageSize);
    }
    const qint64 size = QFile(location.Path).size();

    Journal journal(location);
    const auto damaged = [](const JournalError& error) {
        return error.Message().contains(QStringLiteral("повреждён")) ||
               error.Message().contains(QStringLiteral("damaged"));
    };
    for (const JournalColumn column : {JournalColumn::Moment, JournalColumn::Number, JournalColumn::Value}) {
        JournalFilter filter;
        filter.Order.Column = column;
        try {
            const auto rows = journal.List(filter);
            ADD_FAILURE() << "a list of " << rows.size() << " rows as if whole";
        } catch (const JournalError& error) {
            EXPECT_TRUE(damaged(error)) << error.Message().toStdString();
        }
    }
    try {
        journal.Statistics({});
        ADD_FAILURE() << "statistics as if whole";
    } catch (const JournalError& error) {
        EXPECT_TRUE(damaged(error)) << error.Message().toStdString();
    }
    try {
        journal.Import(SampleArchive(5000, 10), {});
        ADD_FAILURE() << "an import into a damaged journal";
    } catch (const JournalFileUnusable& error) {
        EXPECT_TRUE(damaged(error)) << error.Message().toStdString();
    }
    EXPECT_EQ(QFile(location.Path).size(), size);
    EXPECT_FALSE(CheckJournal(journal).Problems.isEmpty());
}

// A journal nobody may write (0444; root's runs too, where the bits stop no
// one and the program checks them itself) said "attempt to write a readonly
// database" and left -wal and -shm files beside it. Now it is read as it is:
// listed, counted, its figures given; an import refused; nothing beside it.
TEST(ReadOnlyJournal, IsListedAndLeavesNothingBesideIt)
{
    const QString text = NewJournalText("sqlite");
    const JournalLocation location = LocationOf(text);
    {
        Journal journal(location);
        ASSERT_EQ(journal.Import(SampleArchive(1, 30), {}).Added, 30);
    }
    ASSERT_TRUE(QFile::setPermissions(location.Path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray before = [&] {
        QFile file(location.Path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        Journal journal(location);
        EXPECT_TRUE(journal.ReadOnly());
        EXPECT_EQ(journal.List({}).size(), 30U);
        EXPECT_EQ(journal.Count(), 30);
        EXPECT_EQ(journal.Statistics({}).Overall.Count, 30);
        EXPECT_THROW(journal.Import(SampleArchive(100, 3), {}), JournalFileUnusable);
        EXPECT_EQ(journal.Count(), 30);
    }
    EXPECT_FALSE(QFile::exists(location.Path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(location.Path + QStringLiteral("-shm")));
    QFile file(location.Path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// When a server went away, Qt SQL's own lines ("Unable to free statement",
// "QSqlQuery::exec: database not open") reached the terminal before the
// journal's message; other warnings still pass.
TEST(DriverWarnings, QtSqlsOwnWarningsAreKeptOffStandardError)
{
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_GE(::dup2(captured.handle(), STDERR_FILENO), 0);
    QuietDatabaseDriverWarnings();
    qWarning("Unable to free statement: server closed the connection unexpectedly");
    qWarning("QSqlQuery::exec: database not open");
    qWarning("QSqlDatabasePrivate::removeDatabase: connection 'x' is still in use");
    qWarning("a warning of the program's own");
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    captured.seek(0);
    const QString text = QString::fromUtf8(captured.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("a warning of the program's own"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Unable to free"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("QSql"))) << text.toStdString();
}

} // namespace
