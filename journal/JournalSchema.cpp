#include "journal/JournalSchema.h"

#include "journal/HistoryBaseline.h"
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

// Version 4: what a laboratory is audited on. A sample's fields for its
// report; the laboratory, its register of meters and its reference
// materials; exclusions from a sample's figures and withdrawals (nothing is
// deleted from measurements any more); issued reports with their running
// numbers; and the history of every change, hash-chained.
void AddLaboratoryRecords(const JournalConnection& c)
{
    const JournalDialect& d = c.Dialect;
    const QString b = d.Bytes();
    QStringList steps;
    const QStringList sampleColumns = {
        QStringLiteral("kind SMALLINT NOT NULL DEFAULT 0"),
        QStringLiteral("customer %1").arg(b),
        QStringLiteral("density DOUBLE PRECISION"),
        QStringLiteral("moisture DOUBLE PRECISION"),
        QStringLiteral("mass_wet DOUBLE PRECISION"),
        QStringLiteral("mass_dry DOUBLE PRECISION"),
        QStringLiteral("conditioning %1").arg(b),
        QStringLiteral("ambient_temperature DOUBLE PRECISION"),
        QStringLiteral("ambient_humidity DOUBLE PRECISION"),
        QStringLiteral("method %1").arg(b),
        QStringLiteral("deviations %1").arg(b),
        QStringLiteral("reference_id BIGINT"),
        QStringLiteral("meter_id BIGINT"),
        QStringLiteral("updated_at BIGINT"),
    };
    for (const QString& column : sampleColumns)
        steps << QStringLiteral("ALTER TABLE samples ADD COLUMN ") + column;
    steps << QStringLiteral("CREATE TABLE laboratory (id INTEGER PRIMARY KEY, name %1, address %1, accreditation %1, "
                            "checked_by %1, head %1, default_method %1, check_interval_days INTEGER NOT NULL)")
                 .arg(b)
          << QStringLiteral("INSERT INTO laboratory (id, check_interval_days) VALUES (1, 30)")
          << QStringLiteral("CREATE TABLE meters (id %1, version_text %2 NOT NULL, digest %2 NOT NULL, serial %2, "
                            "certificate %2, valid_until BIGINT, error_limit DOUBLE PRECISION)")
                 .arg(d.KeyColumn(), b)
          << QStringLiteral("CREATE UNIQUE INDEX meters_digest ON meters (digest)")
          << QStringLiteral("CREATE TABLE reference_materials (id %1, name %2 NOT NULL, digest %2 NOT NULL, "
                            "certified_value DOUBLE PRECISION NOT NULL, expanded_uncertainty DOUBLE PRECISION NOT "
                            "NULL, certificate %2, "
                            "valid_until BIGINT)")
                 .arg(d.KeyColumn(), b)
          << QStringLiteral("CREATE UNIQUE INDEX reference_materials_digest ON reference_materials (digest)")
          << QStringLiteral(
                 "CREATE TABLE sample_exclusions (sample_id BIGINT NOT NULL, measurement_id BIGINT NOT NULL, "
                 "reason %1 NOT NULL, excluded_at BIGINT NOT NULL, who %1, PRIMARY KEY (sample_id, measurement_id))")
                 .arg(b)
          << QStringLiteral("CREATE TABLE withdrawals (measurement_id BIGINT NOT NULL PRIMARY KEY, reason %1 NOT NULL, "
                            "withdrawn_at BIGINT NOT NULL, who %1)")
                 .arg(b)
          << QStringLiteral("CREATE TABLE report_numbers (year INTEGER NOT NULL PRIMARY KEY, last INTEGER NOT NULL)")
          << QStringLiteral("CREATE TABLE reports (id %1, number %2 NOT NULL, revision INTEGER NOT NULL, "
                            "sample_id BIGINT NOT NULL, replaces BIGINT, language SMALLINT NOT NULL, "
                            "issued_at BIGINT NOT NULL, issued_by %2, reason %2, content %2 NOT NULL, "
                            "pdf %2 NOT NULL, pdf_sha256 %2 NOT NULL)")
                 .arg(d.KeyColumn(), b)
          << QStringLiteral("CREATE UNIQUE INDEX reports_number ON reports (number, revision)")
          << QStringLiteral("CREATE INDEX reports_sample ON reports (sample_id)")
          << QStringLiteral(
                 "CREATE TABLE history (id %1, made_at BIGINT NOT NULL, who %2, kind %2 NOT NULL, subject %2, "
                 "before_state %2, after_state %2, why %2, previous_hash %2 NOT NULL, hash %2 NOT NULL)")
                 .arg(d.KeyColumn(), b)
          // A measurement's or a sample's entries are found by their subject;
          // its first bytes are indexed, as a sample's name may be long.
          << QStringLiteral("CREATE INDEX history_subject ON history ((substr(subject, 1, 200)))");
    steps << d.HistoryInsertOnly();
    for (const QString& step : steps)
        c.Exec(step);
}

// Version 5: a view in plain texts, numbers and timestamps for a
// laboratory's own tools (psql, a BI tool, an office suite), which show the
// byte columns as hexadecimal; a role may be given it alone (journal/README).
void AddReadableView(const JournalConnection& c)
{
    const JournalDialect& d = c.Dialect;
    const auto text = [&d](const QString& column) { return d.TextOfBytes(column); };
    const QString samples =
        QStringLiteral("(SELECT %1 FROM (SELECT s.name FROM sample_members sm JOIN samples s ON s.id = sm.sample_id "
                       "WHERE sm.measurement_id = m.id ORDER BY s.name) s)")
            .arg(d.JoinedTexts(text(QStringLiteral("s.name")), QStringLiteral("s.name")));
    c.Exec(QStringLiteral(
               "CREATE VIEW journal_measurements AS SELECT m.id AS id, m.record_number AS record_number, "
               "%1 AS material_ru, %2 AS material_en, round(m.value_key / 10000.0, 4) AS value, "
               "CASE WHEN m.range_low < 0 THEN NULL ELSE round(m.range_low / 100.0, 2) END AS range_low, "
               "CASE WHEN m.range_high < 0 THEN NULL ELSE round(m.range_high / 100.0, 2) END AS range_high, "
               "%3 AS moment, %4 AS samples, %5 AS notes, %6 AS read_at, %7 AS meter_version, %8 AS file, "
               "%9 AS entered_at, w.measurement_id IS NOT NULL AS withdrawn, %10 AS withdrawal_reason "
               "FROM measurements m JOIN materials t ON t.id = m.material_id JOIN imports i ON i.id = m.import_id "
               "LEFT JOIN measurement_notes n ON n.measurement_id = m.id "
               "LEFT JOIN withdrawals w ON w.measurement_id = m.id")
               .arg(text(QStringLiteral("t.name_ru")), text(QStringLiteral("t.name_en")),
                    d.Timestamp(QStringLiteral("m.moment")), samples, text(QStringLiteral("n.notes")),
                    d.Timestamp(QStringLiteral("i.read_at")), text(QStringLiteral("i.meter_version")),
                    text(QStringLiteral("i.file")), d.Timestamp(QStringLiteral("i.entered_at")))
               .arg(text(QStringLiteral("w.reason"))));
}

} // namespace

int SchemaVersion(const JournalConnection& c)
{
    QSqlQuery query = c.Exec(c.Dialect.JournalTableCount());
    if (!NextRow(query) || query.value(0).toInt() == 0)
        return 0;
    QSqlQuery version = c.Exec(QStringLiteral("SELECT max(version) FROM journal_schema"));
    return NextRow(version) ? version.value(0).toInt() : 0;
}

bool HoldsForeignTables(const JournalConnection& c)
{
    const QString count = c.Dialect.ForeignTableCount();
    if (count.isEmpty())
        return false;
    QSqlQuery query = c.Exec(count);
    return NextRow(query) && query.value(0).toInt() > 0;
}

void MigrateSchema(const JournalConnection& c, int from)
{
    if (from < 1)
        CreateJournal(c);
    if (from < 2)
        AddSamples(c);
    if (from < 3)
        AddNotesAndOrders(c);
    if (from < 4)
        AddLaboratoryRecords(c);
    if (from >= 1 && from < 4)
        RecordStateBeforeHistory(c);
    if (from < 5)
        AddReadableView(c);
    QSqlQuery version = c.Prepare(QStringLiteral("UPDATE journal_schema SET version = ?"));
    version.addBindValue(kJournalSchemaVersion);
    c.Run(version);
}
