#include "journal/JournalSchema.h"

#include "journal/Journal.h"
#include "journal/JournalConnection.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

// Version 1: materials, imports and measurements. The measurements' material
// and import ids are written in the transaction that makes them; a foreign
// key's check per row would cost PostgreSQL more than the rows themselves.
void CreateJournal(const JournalConnection& c)
{
    const JournalDialect& d = c.Dialect;
    const QStringList steps = {
        QStringLiteral("CREATE TABLE journal_schema (version INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO journal_schema (version) VALUES (0)"),
        QStringLiteral("CREATE TABLE materials (id %1, name_ru %2, name_en %2, digest_ru %2, digest_en %2)")
            .arg(d.KeyColumn(), d.Bytes()),
        QStringLiteral("CREATE INDEX materials_ru ON materials (digest_ru)"),
        QStringLiteral("CREATE INDEX materials_en ON materials (digest_en)"),
        QStringLiteral("CREATE TABLE imports (id %1, read_at BIGINT, meter_version %2, file %2, "
                       "entered_at BIGINT NOT NULL)")
            .arg(d.KeyColumn(), d.Bytes()),
        QStringLiteral("CREATE TABLE measurements (moment BIGINT NOT NULL, record_number BIGINT NOT NULL, "
                       "value_key BIGINT NOT NULL, range_low BIGINT NOT NULL, range_high BIGINT NOT NULL, "
                       "generation SMALLINT NOT NULL, material_number SMALLINT, "
                       "material_id BIGINT NOT NULL, import_id BIGINT NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX measurements_identity ON measurements "
                       "(moment, record_number, value_key, range_low, range_high)"),
        QStringLiteral("CREATE INDEX measurements_material ON measurements (material_id, moment, record_number)"),
    };
    for (const QString& step : steps)
        c.Exec(step);
}

// Version 2: measurements get a number of their own that samples name them
// by, and the sample tables.
void AddSamples(const JournalConnection& c)
{
    const JournalDialect& d = c.Dialect;
    QStringList steps = d.NumberMeasurements();
    steps << QStringLiteral("CREATE TABLE samples (id %1, name %2 NOT NULL, digest %2 NOT NULL, material %2, "
                            "sample_code %2, operator %2, received BIGINT, notes %2, created_at BIGINT NOT NULL)")
                 .arg(d.KeyColumn(), d.Bytes())
          << QStringLiteral("CREATE UNIQUE INDEX samples_digest ON samples (digest)")
          << QStringLiteral("CREATE TABLE sample_members (sample_id BIGINT NOT NULL, measurement_id BIGINT NOT NULL, "
                            "PRIMARY KEY (sample_id, measurement_id))")
          << QStringLiteral("CREATE INDEX sample_members_measurement ON sample_members (measurement_id)");
    for (const QString& step : steps)
        c.Exec(step);
}

// Version 3: notes of a measurement, in a table of their own (few
// measurements have any, so a search or an order by them reads only those),
// and the indexes that keep the window's orders fast deep down a million
// measurements (each ends in the measurement's number, the order's tie
// breaker). The range, which the window does not show, is ordered without
// one: an index costs SQLite 13 bytes a measurement.
void AddNotesAndOrders(const JournalConnection& c)
{
    const JournalDialect& d = c.Dialect;
    const QStringList steps = {
        QStringLiteral("CREATE TABLE measurement_notes (measurement_id BIGINT NOT NULL PRIMARY KEY, notes %1 NOT NULL)")
            .arg(d.Bytes()),
        QStringLiteral("CREATE INDEX measurements_number ON measurements (record_number%1)").arg(d.NumberAtIndexEnd()),
        QStringLiteral("CREATE INDEX measurements_value ON measurements (value_key%1)").arg(d.NumberAtIndexEnd()),
    };
    for (const QString& step : steps)
        c.Exec(step);
}

} // namespace

int SchemaVersion(const JournalConnection& c)
{
    QSqlQuery query = c.Exec(c.Dialect.JournalTableCount());
    if (!query.next() || query.value(0).toInt() == 0)
        return 0;
    QSqlQuery version = c.Exec(QStringLiteral("SELECT max(version) FROM journal_schema"));
    return version.next() ? version.value(0).toInt() : 0;
}

bool HoldsForeignTables(const JournalConnection& c)
{
    const QString count = c.Dialect.ForeignTableCount();
    if (count.isEmpty())
        return false;
    QSqlQuery query = c.Exec(count);
    return query.next() && query.value(0).toInt() > 0;
}

void MigrateSchema(const JournalConnection& c, int from)
{
    if (from < 1)
        CreateJournal(c);
    if (from < 2)
        AddSamples(c);
    if (from < 3)
        AddNotesAndOrders(c);
    QSqlQuery version = c.Prepare(QStringLiteral("UPDATE journal_schema SET version = ?"));
    version.addBindValue(kJournalSchemaVersion);
    c.Run(version);
}
