// The read-only view a laboratory's own tools read (journal_measurements):
// its texts are the journal's own, on SQLite and on PostgreSQL, and on
// PostgreSQL a role given the view alone reads it and nothing else.

#include "journal/Journal.h"
#include "tests/journal/JournalBackends.h"
#include "tests/journal/JournalSamples.h"

#include <QSqlError>

#include <gtest/gtest.h>

#include <map>

namespace {

// Fixture for the view tests; TLM_ON_BOTH_BACKENDS at the end of the namespace runs each TEST_P
// below on the backends it names, with journal_ and location_ taken from JournalBackendTest.
class JournalViewTest : public JournalBackendTest {};

// Fills only the fields a sample needs here, with the name doubling as SampleId, so two samples
// added by one test differ in nothing but their name.
JournalSample Named(const QString& name)
{
    JournalSample sample;
    sample.Name = name;
    // What a test sample must have.
    sample.SampleId = name;
    sample.Material = QStringLiteral("Бетон");
    sample.Received = QDate(2000, 1, 1);
    sample.Operator = QStringLiteral("Иванова");
    return sample;
}

// Field order matters: ViewRows fills a ViewRow by aggregate initialisation in declaration order,
// so moving a field moves which column lands in it.
struct ViewRow {
    QString ru, en, notes, samples, file, meterVersion, moment, reason;
    double value = 0;
    bool withdrawn = false;
    bool rangeNull = false;
};

// PostgreSQL's timestamp comes as a date and time, SQLite's as its text.
QString TimestampText(const QVariant& value)
{
    // Formats a QDateTime into the same "yyyy-MM-dd HH:mm:ss" shape, so one moment check serves
    // both backends, e.g. "2024-02-02 02:02:02".
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : value.toString();
}

// Reads every row of the view over a separate connection named "view", keyed by measurement id.
// The braces end db and query before removeDatabase, which Qt needs for a connection that is no
// longer in use.
std::map<qint64, ViewRow> ViewRows(const JournalLocation& location)
{
    std::map<qint64, ViewRow> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(location.Kind == JournalKind::Postgres ? QStringLiteral("QPSQL")
                                                                                           : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("view"));
        if (location.Kind == JournalKind::Postgres) {
            db.setDatabaseName(location.Database);
            db.setUserName(location.User);
            db.setConnectOptions(location.Options);
        } else {
            db.setDatabaseName(location.Path);
        }
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot return from a function that
        // returns a value; a failed open yields too few rows, which the caller's size check
        // catches.
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral(
            "SELECT id, material_ru, material_en, notes, samples, file, meter_version, moment, value, withdrawn, "
            "withdrawal_reason, range_low FROM journal_measurements")))
            << query.lastError().text().toStdString();
        // Column indices run out of order because they follow ViewRow's field order: moment (7)
        // comes before reason (10) and value (8).
        while (query.next())
            rows[query.value(0).toLongLong()] = {
                query.value(1).toString(),     query.value(2).toString(),  query.value(3).toString(),
                query.value(4).toString(),     query.value(5).toString(),  query.value(6).toString(),
                TimestampText(query.value(7)), query.value(10).toString(), query.value(8).toDouble(),
                query.value(9).toBool(),       query.value(11).isNull()};
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("view"));
    return rows;
}

TEST_P(JournalViewTest, TheViewsTextsAreTheJournals)
{
    const QDateTime start(QDate(2024, 2, 2), QTime(2, 2, 2));
    // Quotes, a percent sign, an underscore and text shaped like SQL check that the view passes
    // names through unchanged.
    const QString names[] = {QStringLiteral("Газобетон D500 «ГОСТ»"), QStringLiteral("O'Brien \"brick\" 100% _"),
                             QStringLiteral("x'; DROP TABLE measurements; --")};
    Measurements taken;
    // Three measurements one second apart, values 0.1234, 1.1234 and 2.1234, each with its English
    // name as the Russian plus " en".
    for (int i = 0; i < 3; ++i)
        taken.push_back(
            SampleMeasurement(i + 1, start.addSecs(i), 0.1234 + i, names[i], names[i] + QStringLiteral(" en")));
    journal_->Import(taken, {QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)), QStringLiteral("ТЛМ-1.1 v2"), {}});
    // A fourth measurement from a file, with no English name and no meter version, so the file
    // column and an empty version are compared too.
    journal_->Import({SampleMeasurement(9, start.addDays(1), 0.5, names[0], {}, Generation::Old)},
                     {{}, {}, QStringLiteral("/tmp/архив «1».tl")});
    const std::vector<JournalEntry> entries = journal_->List({});
    // The indices into entries pick which measurement gets notes, samples or a withdrawal; the
    // checks below find each row by Id, not by position.
    ASSERT_EQ(entries.size(), 4u);
    // A semicolon, quotes and a newline in the notes.
    journal_->SetNotes(entries[1].Id, QStringLiteral("скол; 'угол'\nвторая строка"));
    // Стена 2 is added before Стена 1, yet the expected samples text for entries[0] is "Стена 1;
    // Стена 2", so the order added is not the order shown.
    journal_->AddSample(Named(QStringLiteral("Стена 2")), std::vector<qint64>{entries[0].Id, entries[1].Id});
    journal_->AddSample(Named(QStringLiteral("Стена 1")), std::vector<qint64>{entries[0].Id});
    // Written directly with the reason as bytes (convert_to on PostgreSQL, a BLOB cast on SQLite),
    // so the view must turn stored bytes back into the text "сбой".
    RawSql(location_, {QStringLiteral("INSERT INTO withdrawals (measurement_id, reason, withdrawn_at) VALUES (%1, "
                                      "%2, 0)")
                           .arg(entries[2].Id)
                           .arg(location_.Kind == JournalKind::Postgres ? QStringLiteral("convert_to('сбой', 'UTF8')")
                                                                        : QStringLiteral("CAST('сбой' AS BLOB)"))});

    const std::map<qint64, ViewRow> rows = ViewRows(location_);
    // One row per measurement: a measurement in two samples is not doubled by the join.
    ASSERT_EQ(rows.size(), entries.size());
    // Listed again so that entry.Notes holds the notes set above.
    for (const JournalEntry& entry : journal_->List({})) {
        SCOPED_TRACE(entry.Id);
        const ViewRow& row = rows.at(entry.Id);
        EXPECT_EQ(row.ru, entry.Taken.MaterialRu);
        EXPECT_EQ(row.en, entry.Taken.MaterialEn);
        EXPECT_EQ(row.notes, entry.Notes);
        EXPECT_EQ(row.file, entry.Source.File);
        EXPECT_EQ(row.meterVersion, entry.Source.MeterVersion);
        EXPECT_DOUBLE_EQ(row.value, entry.Taken.Value);
        // Date prefix and time substring rather than equality, so the check holds for either
        // backend's timestamp text.
        EXPECT_TRUE(row.moment.startsWith(entry.Taken.Date.toString(Qt::ISODate)))
            << "the meter's clock, as the journal shows it: " << row.moment.toStdString();
        EXPECT_TRUE(row.moment.contains(entry.Taken.Time.toString(QStringLiteral("HH:mm:ss"))))
            << row.moment.toStdString();
        EXPECT_EQ(row.rangeNull, !entry.Taken.HasRange());
    }
    EXPECT_EQ(rows.at(entries[0].Id).samples, QStringLiteral("Стена 1; Стена 2"));
    EXPECT_EQ(rows.at(entries[1].Id).samples, QStringLiteral("Стена 2"));
    EXPECT_TRUE(rows.at(entries[3].Id).samples.isEmpty());
    EXPECT_TRUE(rows.at(entries[2].Id).withdrawn);
    EXPECT_EQ(rows.at(entries[2].Id).reason, QStringLiteral("сбой"));
    EXPECT_FALSE(rows.at(entries[1].Id).withdrawn);
}

// A name holding NUL, which no text column may hold, does not stop the view
// from being read.
TEST_P(JournalViewTest, ANameWithNulIsNoFailureOfTheView)
{
    // The NUL sits inside the name, with text on both sides of it.
    const QString nul = QStringLiteral("до") + QChar(0) + QStringLiteral("после");
    journal_->Import({SampleMeasurement(1, QDateTime(QDate(2024, 1, 1), QTime(1, 1, 1)), 0.1, nul, {})}, {});
    const std::map<qint64, ViewRow> rows = ViewRows(location_);
    ASSERT_EQ(rows.size(), 1u);
    const QString& shown = rows.begin()->second.ru;
    // On PostgreSQL the view shows the escape form \000; on SQLite only the text before the NUL is
    // required.
    if (location_.Kind == JournalKind::Postgres)
        EXPECT_TRUE(shown.contains(QStringLiteral("\\000"))) << "the escape form: " << shown.toStdString();
    else
        EXPECT_TRUE(shown.startsWith(QStringLiteral("до"))) << shown.toStdString();
}

TLM_ON_BOTH_BACKENDS(JournalViewTest);

// The README's role: it reads the view and is refused the tables.
TEST(JournalViewRole, AReaderOfTheViewAloneSeesNothingElse)
{
    // A plain TEST on PostgreSQL alone, with a fresh database from the test server.
    const QString database = Server().NewDatabase();
    Journal journal(LocationOf(Server().Uri(database)));
    journal.Import({SampleMeasurement(1, QDateTime(QDate(2024, 1, 1), QTime(1, 1, 1)), 0.1, QStringLiteral("Кирпич"),
                                      QStringLiteral("Brick"))},
                   {});
    // Roles belong to the whole server, so the role is created without a database; the grants are
    // made inside the new one.
    Server().Admin(QStringLiteral("CREATE ROLE view_reader LOGIN PASSWORD 'reader'"));
    for (const QString& grant : {QStringLiteral("GRANT USAGE ON SCHEMA public TO view_reader"),
                                 QStringLiteral("GRANT SELECT ON journal_measurements TO view_reader")})
        Server().Admin(grant, database);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("reader"));
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("view_reader"));
        db.setPassword(QStringLiteral("reader"));
        db.setConnectOptions(QStringLiteral("host=") + Server().SocketDir());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT material_ru, material_en FROM journal_measurements")))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), QStringLiteral("Кирпич"));
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("Brick"));
        // Each table must be refused to this role, because it was granted SELECT on the view
        // alone.
        for (const char* table : {"measurements", "materials", "history", "measurement_notes"})
            EXPECT_FALSE(query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))) << table;
        // SELECT is the only privilege granted on the view, so a DELETE through it is refused.
        EXPECT_FALSE(query.exec(QStringLiteral("DELETE FROM journal_measurements")));
        db.close();
    }
    // Only after db and query are gone at the end of the braces can the connection be removed.
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

} // namespace
