/*
 * Keeps imported meter measurements in an SQLite file or a PostgreSQL database through Qt SQL.
 * Connection owns the named Qt connection, turns each failed statement into a DatabaseFailure, and
 * creates or migrates the schema; the Journal constructor checks the file, opens it and migrates
 * under the import lock. Import sorts and deduplicates the measurements, resolves their material
 * entries and writes them in one transaction. List, Count and Statistics build a WHERE through
 * ConditionOf, List reading ordered stretches after a keyset position. Every change runs through
 * ChangeJournal's Begin, COMMIT or Rollback, and the public methods turn DatabaseFailure into
 * JournalError.
 */
#include "journal/Journal.h"

#include "journal/JournalDisk.h"
#include "journal/JournalTexts.h"
#include "journal/MeasurementRows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace {

// Measurements per INSERT statement: SQLite takes up to 32 766 parameters.
constexpr int kBatchRows = 150;
constexpr int kMeasurementColumns = 9;
// Serialises imports into one PostgreSQL database, as BEGIN IMMEDIATE does
// into an SQLite file.
constexpr qint64 kImportLock = 0x746c6d4a; // "tlmJ"

// Imports into PostgreSQL that add at least this many rows run ANALYZE before their commit.
constexpr int kAnalyzeAfterRows = 10000;

// Two SQLite importers take turns: the second waits up to a minute.
constexpr int kBusyWaitMs = 60000;

// SQLite's result codes for a file that is no database or a damaged one.
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteCorrupt = 11;

// The server's or SQLite's own message where it gives one, otherwise Qt's driver message.
QString CauseOf(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        return driver;
    return text;
}

// A null typed as an integer, bound where a column may be NULL, such as an import without a read
// time.
QVariant NullInteger()
{
    return QVariant(QMetaType::fromType<qlonglong>());
}

QVariant NullBytes()
{
    return QVariant(QMetaType::fromType<QByteArray>());
}

// Empty text is stored as NULL, so an empty and an absent name or file read back the same through
// TextOf.
QVariant BytesOrNull(const QString& text)
{
    return text.isEmpty() ? NullBytes() : QVariant(text.toUtf8());
}

// Names are looked up by the SHA-256 of their UTF-8 bytes, which the materials_ru and materials_en
// indexes hold; an empty name has NULL in place of a digest.
QVariant DigestOrNull(const QString& text)
{
    if (text.isEmpty())
        return NullBytes();
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

QString TextOf(const QVariant& value)
{
    return value.isNull() ? QString() : QString::fromUtf8(value.toByteArray());
}

// The meter's clock has no zone: a moment is kept as seconds of that clock
// read as if it were UTC, so it reads back the same on every PC.
qint64 MomentOf(const Measurement& m)
{
    // Milliseconds are dropped: a reading at 12:30:45.500 is kept as the second 12:30:45.
    const QTime time(m.Time.hour(), m.Time.minute(), m.Time.second());
    return QDateTime(m.Date, time, QTimeZone::utc()).toSecsSinceEpoch();
}

// The inverse of MomentOf: the UTC date and time are taken apart and joined again without a zone,
// so the clock reading comes back unchanged whatever zone the PC is in.
QDateTime MeterClock(qint64 seconds)
{
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return QDateTime(utc.date(), utc.time());
}

QVariant UtcSecondsOrNull(const QDateTime& moment)
{
    return moment.isValid() ? QVariant(moment.toSecsSinceEpoch()) : NullInteger();
}

// Import times (read_at, entered_at) are true epoch seconds, shown in the PC's local time; NULL
// gives an invalid QDateTime.
QDateTime LocalOf(const QVariant& seconds)
{
    return seconds.isNull() ? QDateTime() : QDateTime::fromSecsSinceEpoch(seconds.toLongLong());
}

// One measurement as the journal knows it.
struct Keyed {
    qint64 moment;
    qint64 number;
    qint64 value;
    qint64 low;
    qint64 high;
    // Points into the caller's Measurements, so a Prepared must not outlive the container it was
    // made from.
    const Measurement* taken;
    QString ru;
    QString en;

    // The same five columns as the unique index measurements_identity, so two items equal here are
    // one row in the journal.
    auto Identity() const { return std::tie(moment, number, value, low, high); }
};

// The name a table shows is in the language of the table: Cyrillic names
// are taken as Russian, others as English, where the import knows only one.
void NamesOf(const Measurement& m, QString& ru, QString& en)
{
    // Explicit Russian and English names win; only a measurement with neither but a plain Material
    // name has it placed by script, any Cyrillic letter making it Russian.
    ru = m.MaterialRu;
    en = m.MaterialEn;
    if (!ru.isEmpty() || !en.isEmpty() || m.Material.isEmpty())
        return;
    const bool cyrillic =
        std::any_of(m.Material.begin(), m.Material.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    (cyrillic ? ru : en) = m.Material;
}

struct Prepared {
    std::vector<Keyed> items;
    ImportCount count;
};

// The measurements that can be known, once each, in identity order (so
// concurrent importers meet rows in the same order).
Prepared PrepareImport(const Measurements& measurements)
{
    Prepared prepared;
    prepared.items.reserve(measurements.size());
    for (const Measurement& m : measurements) {
        // A measurement without a record number, value or moment cannot be identified and is only
        // counted.
        if (m.RecordNumber < 0 || !m.HasValue() || !m.HasMoment()) {
            ++prepared.count.LeftOut;
            continue;
        }
        Keyed keyed{MomentOf(m),
                    m.RecordNumber,
                    m.ValueKey(),
                    m.HasRange() ? m.RangeLowKey() : -1,
                    m.HasRange() ? m.RangeHighKey() : -1,
                    &m,
                    {},
                    {}};
        NamesOf(m, keyed.ru, keyed.en);
        prepared.items.push_back(std::move(keyed));
    }
    // A stable sort keeps equal identities in input order, so the first of them is kept and the
    // later ones only lend it names it lacks.
    std::stable_sort(prepared.items.begin(), prepared.items.end(),
                     [](const Keyed& a, const Keyed& b) { return a.Identity() < b.Identity(); });
    std::vector<Keyed> unique;
    unique.reserve(prepared.items.size());
    for (Keyed& item : prepared.items) {
        // Two equal measurements, the first named only in Russian and the second only in English,
        // become one item with both names, and Known counts the second.
        if (!unique.empty() && unique.back().Identity() == item.Identity()) {
            if (unique.back().ru.isEmpty())
                unique.back().ru = item.ru;
            if (unique.back().en.isEmpty())
                unique.back().en = item.en;
            ++prepared.count.Known;
            continue;
        }
        unique.push_back(std::move(item));
    }
    prepared.items = std::move(unique);
    return prepared;
}

qint64 LowKey(double value)
{
    // Filter bounds in value keys of 1/10000: a minimum rounds up and a maximum down, so a minimum
    // of 1.23456 (12345.6) takes keys from 12346. The 1e-6 slack keeps a product such as
    // 12344.9999999 for 1.2345 at 12345.
    return static_cast<qint64>(std::ceil(value * 10000.0 - 1e-6));
}

qint64 HighKey(double value)
{
    return static_cast<qint64>(std::floor(value * 10000.0 + 1e-6));
}

} // namespace

// One Qt database connection per Journal, registered under a fresh UUID name so that several
// journals in one process do not share it.
struct Journal::Connection {
    QString name = QStringLiteral("tlm-journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool postgres = false;
    bool readOnly = false;

    ~Connection() { Close(); }

    QSqlDatabase Database() const { return QSqlDatabase::database(name, false); }

    void Close()
    {
        if (!QSqlDatabase::contains(name))
            return;
        {
            QSqlDatabase db = Database();
            db.close();
        }
        // The QSqlDatabase copy above has gone out of scope first; Qt's removeDatabase wants no
        // handle of the connection left alive.
        QSqlDatabase::removeDatabase(name);
    }

    QSqlQuery Exec(const QString& sql) const
    {
        QSqlQuery query(Database());
        if (!query.exec(sql))
            throw DatabaseFailure{CauseOf(query.lastError()), query.lastError().nativeErrorCode().toInt() & 0xff};
        return query;
    }

    QSqlQuery Prepare(const QString& sql) const
    {
        QSqlQuery query(Database());
        // Forward-only: rows are read once in order, and Qt need not keep them for scrolling back.
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            throw DatabaseFailure{CauseOf(query.lastError())};
        return query;
    }

    // A failed statement ends the transaction at once: Qt frees a prepared
    // statement on the server when the query goes, which an aborted
    // PostgreSQL transaction would refuse with a warning.
    void Run(QSqlQuery& query) const
    {
        if (query.exec())
            return;
        const QSqlError error = query.lastError();
        if (postgres)
            Rollback();
        throw DatabaseFailure{CauseOf(error), error.nativeErrorCode().toInt() & 0xff};
    }

    // The column type of a generated key; in SQLite an INTEGER PRIMARY KEY is the rowid itself.
    QString Id() const
    {
        return postgres ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                        : QStringLiteral("INTEGER PRIMARY KEY");
    }
    QString Bytes() const { return postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"); }

    // 0 for a database without a journal in it.
    int SchemaVersion() const
    {
        QSqlQuery query =
            Exec(postgres ? QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                           "table_schema = current_schema() AND table_name = 'journal_schema'")
                          : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                           "AND name = 'journal_schema'"));
        // The table's presence is checked first, since selecting from a journal_schema that is not
        // there would throw.
        if (!query.next() || query.value(0).toInt() == 0)
            return 0;
        QSqlQuery version = Exec(QStringLiteral("SELECT max(version) FROM journal_schema"));
        return version.next() ? version.value(0).toInt() : 0;
    }

    // An SQLite file with tables of its own but no journal belongs to
    // another program.
    bool ForeignTables() const
    {
        if (postgres)
            return false;
        QSqlQuery query = Exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'"));
        return query.next() && query.value(0).toInt() > 0;
    }

    void Begin() const
    {
        // PostgreSQL's transaction-scoped advisory lock is released by COMMIT or ROLLBACK, so
        // writers on one database follow one another. SQLite's BEGIN IMMEDIATE takes the write
        // lock at once, waiting up to the busy timeout, rather than at the first write.
        if (postgres) {
            Exec(QStringLiteral("BEGIN"));
            QSqlQuery lock = Prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
            lock.addBindValue(kImportLock);
            Run(lock);
        } else {
            Exec(QStringLiteral("BEGIN IMMEDIATE"));
        }
    }

    // The write-ahead log holds all of the last import until the journal
    // closes (the commit's own checkpoint only copies it into the file):
    // emptied at once where no other connection is reading, never waited for.
    // The import is in by then, so nothing here fails it.
    void TruncateLog() const
    {
        QSqlQuery query(Database());
        // With no busy wait the checkpoint gives up rather than block on readers; results go
        // unchecked, and the usual wait is set again afterwards.
        query.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
        query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyWaitMs));
    }

    // Errors are ignored, as it runs on failure paths where the transaction may already have
    // ended; Run rolls PostgreSQL's back itself.
    void Rollback() const
    {
        QSqlQuery query(Database());
        query.exec(QStringLiteral("ROLLBACK"));
    }

    // Each step takes the schema one version forward. The measurements'
    // material and import ids are written in the transaction that makes
    // them; a foreign key's check per row would cost PostgreSQL more than
    // the rows themselves.
    void Migrate(int from) const
    {
        if (from < 1) {
            // Version 1: materials hold names and their SHA-256 digests, measurements refer to
            // materials and imports by id, and the unique identity index allows one row per
            // measurement.
            const QStringList steps = {
                QStringLiteral("CREATE TABLE journal_schema (version INTEGER NOT NULL)"),
                QStringLiteral("INSERT INTO journal_schema (version) VALUES (0)"),
                QStringLiteral("CREATE TABLE materials (id %1, name_ru %2, name_en %2, digest_ru %2, digest_en %2)")
                    .arg(Id(), Bytes()),
                QStringLiteral("CREATE INDEX materials_ru ON materials (digest_ru)"),
                QStringLiteral("CREATE INDEX materials_en ON materials (digest_en)"),
                QStringLiteral("CREATE TABLE imports (id %1, read_at BIGINT, meter_version %2, file %2, "
                               "entered_at BIGINT NOT NULL)")
                    .arg(Id(), Bytes()),
                QStringLiteral("CREATE TABLE measurements (moment BIGINT NOT NULL, record_number BIGINT NOT NULL, "
                               "value_key BIGINT NOT NULL, range_low BIGINT NOT NULL, range_high BIGINT NOT NULL, "
                               "generation SMALLINT NOT NULL, material_number SMALLINT, "
                               "material_id BIGINT NOT NULL, import_id BIGINT NOT NULL)"),
                QStringLiteral("CREATE UNIQUE INDEX measurements_identity ON measurements "
                               "(moment, record_number, value_key, range_low, range_high)"),
                QStringLiteral(
                    "CREATE INDEX measurements_material ON measurements (material_id, moment, record_number)"),
            };
            for (const QString& step : steps)
                Exec(step);
        }
        if (from < 2)
            AddSamples();
        if (from < 3)
            AddNotesAndOrders();
        // journal_schema holds one row, inserted as 0 with the tables, so this sets the version
        // whichever steps ran.
        QSqlQuery version = Prepare(QStringLiteral("UPDATE journal_schema SET version = ?"));
        version.addBindValue(kJournalSchemaVersion);
        Run(version);
    }

    // Version 2: measurements get a number of their own that samples name
    // them by. SQLite cannot add a key column, so its table is rebuilt with
    // the rowids it had; AUTOINCREMENT keeps a removed measurement's number
    // from being given to another.
    void AddSamples() const
    {
        QStringList steps;
        if (postgres) {
            steps << QStringLiteral(
                "ALTER TABLE measurements ADD COLUMN id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        } else {
            const QString columns =
                QStringLiteral("moment, record_number, value_key, range_low, range_high, generation, "
                               "material_number, material_id, import_id");
            // The copy takes id from rowid, so measurements keep the numbers they had as rowids;
            // both indexes are made again on the new table.
            steps << QStringLiteral(
                         "CREATE TABLE measurements_v2 (id INTEGER PRIMARY KEY AUTOINCREMENT, moment BIGINT NOT NULL, "
                         "record_number BIGINT NOT NULL, value_key BIGINT NOT NULL, range_low BIGINT NOT NULL, "
                         "range_high BIGINT NOT NULL, generation SMALLINT NOT NULL, material_number SMALLINT, "
                         "material_id BIGINT NOT NULL, import_id BIGINT NOT NULL)")
                  << QStringLiteral(
                         "INSERT INTO measurements_v2 (id, %1) SELECT rowid, %1 FROM measurements ORDER BY rowid")
                         .arg(columns)
                  << QStringLiteral("DROP TABLE measurements")
                  << QStringLiteral("ALTER TABLE measurements_v2 RENAME TO measurements")
                  << QStringLiteral("CREATE UNIQUE INDEX measurements_identity ON measurements "
                                    "(moment, record_number, value_key, range_low, range_high)")
                  << QStringLiteral(
                         "CREATE INDEX measurements_material ON measurements (material_id, moment, record_number)");
        }
        // Samples are found by the digest of their name, which is unique; received is stored as a
        // Julian day and created_at as epoch seconds.
        steps << QStringLiteral("CREATE TABLE samples (id %1, name %2 NOT NULL, digest %2 NOT NULL, material %2, "
                                "sample_code %2, operator %2, received BIGINT, notes %2, created_at BIGINT NOT NULL)")
                     .arg(Id(), Bytes())
              << QStringLiteral("CREATE UNIQUE INDEX samples_digest ON samples (digest)")
              << QStringLiteral(
                     "CREATE TABLE sample_members (sample_id BIGINT NOT NULL, measurement_id BIGINT NOT NULL, "
                     "PRIMARY KEY (sample_id, measurement_id))")
              << QStringLiteral("CREATE INDEX sample_members_measurement ON sample_members (measurement_id)");
        for (const QString& step : steps)
            Exec(step);
    }

    // Version 3: notes of a measurement, in a table of their own (few
    // measurements have any, so a search or an order by them reads only
    // those), and the indexes that keep the window's orders fast deep down a
    // million measurements (each ends in the measurement's number, the
    // order's tie breaker). The range, which the window does not show, is
    // ordered without one: an index costs SQLite 13 bytes a measurement.
    void AddNotesAndOrders() const
    {
        // SQLite's indexes end in the rowid, which the number is.
        const QString id = postgres ? QStringLiteral(", id") : QString();
        // Both new indexes thus end in the measurement's number, which the Number and Value orders
        // use as their last key.
        const QStringList steps = {
            QStringLiteral(
                "CREATE TABLE measurement_notes (measurement_id BIGINT NOT NULL PRIMARY KEY, notes %1 NOT NULL)")
                .arg(Bytes()),
            QStringLiteral("CREATE INDEX measurements_number ON measurements (record_number%1)").arg(id),
            QStringLiteral("CREATE INDEX measurements_value ON measurements (value_key%1)").arg(id),
        };
        for (const QString& step : steps)
            Exec(step);
    }
};

namespace {

// A database's refusal: of the file itself for SQLite, of the server's
// database for PostgreSQL (where another file is no way out).
[[noreturn]] void ThrowFileError(bool postgres, const QString& message)
{
    if (postgres)
        throw JournalError(message);
    throw JournalFileUnusable(message);
}

// A missing file only needs its folder, as SQLite creates the file when it opens, and readOnly
// stays as it was. A path that is no regular file is refused as unusable.
void CheckSqliteFile(const QString& path, bool& readOnly)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!QDir().mkpath(info.absolutePath()))
            throw JournalError(Tr(JournalTexts::CannotCreateFolder).arg(QDir::toNativeSeparators(info.absolutePath())));
        return;
    }
    if (!info.isFile())
        throw JournalFileUnusable(Tr(JournalTexts::NotAFile).arg(QDir::toNativeSeparators(path)));
    // The file is not opened here to look at its header: closing any other
    // descriptor of it drops the locks SQLite holds on it for this process's
    // connections (POSIX locks), and another process could then damage the
    // journal. SQLite itself tells a file that is no database on the first
    // read, before anything is written.
    // A file nobody may write is kept read-only, root's runs included.
    const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // The folder counts too, since SQLite's WAL mode creates its -wal and -shm files beside the
    // journal. A file with mode 0444 counts as read-only even where isWritable would allow it, as
    // for root.
    readOnly = !(info.permissions() & writable) || !info.isWritable() || !QFileInfo(info.absolutePath()).isWritable();
}

} // namespace

// The file is checked before Qt opens it, the schema read and judged, and a read-only journal
// stops there; only a writable one gets WAL and, if behind, a migration under the import lock.
// Failures carrying SQLite's codes for a non-database or a damaged file become
// JournalFileUnusable, other database failures JournalError.
Journal::Journal(const JournalLocation& location) : location_(location), connection_(std::make_unique<Connection>())
{
    Connection& c = *connection_;
    c.postgres = location.Kind == JournalKind::Postgres;
    const QString driver = c.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!c.postgres)
        CheckSqliteFile(location.Path, c.readOnly);
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw JournalError(Tr(JournalTexts::NoDriver).arg(location.Describe(), driver));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, c.name);
        if (c.postgres) {
            db.setDatabaseName(location.Database);
            db.setUserName(location.User);
            QString options = location.Options;
            // A 10 second connect timeout is added only where the location's options set none; the
            // application name is always appended.
            if (!options.contains(QLatin1String("connect_timeout=")))
                options += QStringLiteral(" connect_timeout='10'");
            db.setConnectOptions(options + QStringLiteral(" application_name='tlm'"));
        } else {
            db.setDatabaseName(location.Path);
            // The busy timeout lets a second importer wait for the first; a read-only file is also
            // opened read-only, so no write is tried on it.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs) +
                                 (c.readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
        }
        if (!db.open()) {
            const QString cause = CauseOf(db.lastError());
            throw JournalError(Tr(c.postgres ? JournalTexts::CannotConnect : JournalTexts::CannotOpenFile)
                                   .arg(location.Describe(), CauseOnDisk(location, cause)));
        }
    }
    try {
        if (c.postgres) {
            c.Exec(QStringLiteral("SET client_min_messages TO warning"));
            // Qt prepares every statement; a filter's days and material
            // decide which index pays, so each list is planned with its values.
            c.Exec(QStringLiteral("SET plan_cache_mode TO force_custom_plan"));
        }
        int version = c.SchemaVersion();
        if (version > kJournalSchemaVersion)
            ThrowFileError(
                c.postgres,
                Tr(JournalTexts::NewerSchema).arg(location.Describe()).arg(version).arg(kJournalSchemaVersion));
        if (version == 0 && c.ForeignTables())
            ThrowFileError(c.postgres, Tr(JournalTexts::NotSqlite).arg(location.Describe()));
        if (c.readOnly) {
            if (version < kJournalSchemaVersion)
                throw JournalFileUnusable(Tr(JournalTexts::ReadOnly).arg(location.Describe()));
            return;
        }
        if (!c.postgres) {
            // WAL lets readers go on while an import writes.
            c.Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            c.Exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        }
        if (version == kJournalSchemaVersion)
            return;
        c.Begin();
        try {
            version = c.SchemaVersion(); // another program may have been first
            if (version > kJournalSchemaVersion)
                ThrowFileError(
                    c.postgres,
                    Tr(JournalTexts::NewerSchema).arg(location.Describe()).arg(version).arg(kJournalSchemaVersion));
            // Only a version still behind is migrated: a second program that waited on the lock
            // finds the first one's work done and just commits.
            if (version < kJournalSchemaVersion)
                c.Migrate(version);
            c.Exec(QStringLiteral("COMMIT"));
        } catch (...) {
            c.Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        // ThrowFileError's own exceptions are no DatabaseFailure and pass through; only failed
        // statements are sorted here, by SQLite's code for a non-database or a damaged file.
        if (!c.postgres && failure.code == kSqliteNotADatabase)
            throw JournalFileUnusable(Tr(JournalTexts::NotSqlite).arg(location.Describe()));
        if (!c.postgres && failure.code == kSqliteCorrupt)
            throw JournalFileUnusable(Tr(JournalTexts::Damaged).arg(location.Describe(), failure.cause));
        throw JournalError(Tr(c.postgres ? JournalTexts::CannotConnect : JournalTexts::CannotOpenFile)
                               .arg(location.Describe(), CauseOnDisk(location, failure.cause)));
    }
}

Journal::~Journal() = default;

// A connection that is not open, as after a failed PostgreSQL import closes it, is replaced: a
// temporary Journal runs the whole constructor again, checks and migration included, and hands its
// connection over. The old Connection is destroyed, so a reference to it taken before this call no
// longer holds.
Journal::Connection& Journal::Open() const
{
    if (!connection_->Database().isOpen()) {
        Journal fresh(location_);
        connection_ = std::move(fresh.connection_);
    }
    return *connection_;
}

bool Journal::ReadOnly() const
{
    return connection_->readOnly;
}

namespace {

struct MaterialCandidate {
    qint64 id;
    QByteArray ru;
    QByteArray en;
};

} // namespace

// The material entry of a pair of names. A Russian-only and an English-only
// entry are joined once an import names both; entries whose names disagree
// stay apart.
static qint64 ResolveMaterial(const Journal::Connection&, const QString&, const QString&);

// The measurements are prepared before the transaction, so the lock is held only for the writing.
// The import row comes first so every measurement can carry its id, then each distinct pair of
// names is resolved to a material once. 100 measurements with 3 left out and 2 repeats give 95
// items; 90 added leave Known at 2 + 5 = 7.
ImportCount Journal::Import(const Measurements& measurements, const JournalProvenance& source)
{
    if (connection_->readOnly)
        throw JournalFileUnusable(Tr(JournalTexts::ReadOnly).arg(location_.Describe()));
    Prepared prepared = PrepareImport(measurements);
    const Connection& c = Open();
    try {
        c.Begin();
        try {
            QSqlQuery import = c.Prepare(QStringLiteral(
                "INSERT INTO imports (read_at, meter_version, file, entered_at) VALUES (?, ?, ?, ?) RETURNING id"));
            import.addBindValue(UtcSecondsOrNull(source.ReadAt));
            import.addBindValue(BytesOrNull(source.MeterVersion));
            import.addBindValue(BytesOrNull(source.File));
            import.addBindValue(QDateTime::currentSecsSinceEpoch());
            c.Run(import);
            if (!import.next())
                throw DatabaseFailure{QStringLiteral("no import id")};
            const qint64 importId = import.value(0).toLongLong();
            import.finish();

            // Keyed by the pair of names, so ResolveMaterial, which may insert or join entries,
            // runs once per pair however many measurements share it.
            QHash<QPair<QString, QString>, qint64> materials;
            for (const Keyed& item : prepared.items) {
                const QPair<QString, QString> names(item.ru, item.en);
                if (!materials.contains(names))
                    materials.insert(names, ResolveMaterial(c, item.ru, item.en));
            }

            const int total = static_cast<int>(prepared.items.size());
            std::vector<MeasurementRow> rows;
            rows.reserve(prepared.items.size());
            for (const Keyed& item : prepared.items)
                rows.push_back({item.moment, item.number, item.value, item.low, item.high,
                                static_cast<int>(item.taken->Source), item.taken->MaterialIndex,
                                materials.value(QPair<QString, QString>(item.ru, item.en)), importId});
            // PostgreSQL takes the rows through CopyMeasurements, SQLite through
            // InsertMeasurements; each returns how many rows went in.
            prepared.count.Added = c.postgres ? CopyMeasurements(c.Database(), rows, AfterBatch)
                                              : InsertMeasurements(c.Database(), rows, AfterBatch);
            // A large import changes what the planner should know at once,
            // not when the server's autovacuum comes round to it.
            if (c.postgres && prepared.count.Added >= kAnalyzeAfterRows)
                c.Exec(QStringLiteral("ANALYZE measurements"));
            c.Exec(QStringLiteral("COMMIT"));
            // Rows the journal already held were not added; they join the input's own repeats in
            // Known.
            prepared.count.Known += total - prepared.count.Added;
            // Only an SQLite import that added rows has a log worth emptying, and only after
            // COMMIT, so the import stands whatever the checkpoint does.
            if (!c.postgres && prepared.count.Added > 0)
                c.TruncateLog();
        } catch (...) {
            c.Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        // A server that went away is connected again at the next import.
        if (c.postgres)
            connection_->Close();
        throw JournalError(
            Tr(JournalTexts::ImportFailed).arg(location_.Describe(), CauseOnDisk(location_, failure.cause)));
    }
    return prepared.count;
}

// Candidates are the entries sharing either digest, or, for a nameless import, the entries without
// names, in id order. An entry fits where no language disagrees; the lowest fitting id becomes the
// target and each later fitting entry is joined into it, its measurements moved and its row
// deleted. Entries 4 (Russian A only) and 7 (English B only) both fit names A and B: 7's
// measurements go to 4, 7 is dropped and 4 gets B. Entry 9 with A and C does not fit and stays
// apart.
static qint64 ResolveMaterial(const Journal::Connection& c, const QString& ru, const QString& en)
{
    const QVariant ruDigest = DigestOrNull(ru);
    const QVariant enDigest = DigestOrNull(en);
    std::vector<MaterialCandidate> candidates;
    QSqlQuery find = c.Prepare(
        ru.isEmpty() && en.isEmpty()
            ? QStringLiteral(
                  "SELECT id, digest_ru, digest_en FROM materials WHERE digest_ru IS NULL AND digest_en IS NULL "
                  "ORDER BY id")
            : QStringLiteral("SELECT id, digest_ru, digest_en FROM materials WHERE digest_ru = ? OR digest_en = ? "
                             "ORDER BY id"));
    if (!ru.isEmpty() || !en.isEmpty()) {
        find.addBindValue(ruDigest);
        find.addBindValue(enDigest);
    }
    c.Run(find);
    while (find.next())
        candidates.push_back({find.value(0).toLongLong(), find.value(1).toByteArray(), find.value(2).toByteArray()});
    find.finish();
    auto fits = [&](const QByteArray& have, const QVariant& want) {
        // A NULL column reads as an empty array and an empty name gives a null digest: either side
        // missing is no disagreement.
        return have.isEmpty() || want.isNull() || have == want.toByteArray();
    };
    qint64 target = -1;
    for (const MaterialCandidate& candidate : candidates) {
        if (!fits(candidate.ru, ruDigest) || !fits(candidate.en, enDigest))
            continue;
        if (target < 0) {
            target = candidate.id;
            continue;
        }
        QSqlQuery move = c.Prepare(QStringLiteral("UPDATE measurements SET material_id = ? WHERE material_id = ?"));
        move.addBindValue(target);
        move.addBindValue(candidate.id);
        c.Run(move);
        QSqlQuery drop = c.Prepare(QStringLiteral("DELETE FROM materials WHERE id = ?"));
        drop.addBindValue(candidate.id);
        c.Run(drop);
    }
    if (target < 0) {
        QSqlQuery insert = c.Prepare(QStringLiteral(
            "INSERT INTO materials (name_ru, name_en, digest_ru, digest_en) VALUES (?, ?, ?, ?) RETURNING id"));
        insert.addBindValue(BytesOrNull(ru));
        insert.addBindValue(BytesOrNull(en));
        insert.addBindValue(ruDigest);
        insert.addBindValue(enDigest);
        c.Run(insert);
        if (!insert.next())
            throw DatabaseFailure{QStringLiteral("no material id")};
        return insert.value(0).toLongLong();
    }
    // The IS NULL guard fills only a language the target still lacks, so names it already has are
    // never overwritten.
    const char* const fills[] = {"UPDATE materials SET name_ru = ?, digest_ru = ? WHERE id = ? AND digest_ru IS NULL",
                                 "UPDATE materials SET name_en = ?, digest_en = ? WHERE id = ? AND digest_en IS NULL"};
    const QString* names[] = {&ru, &en};
    for (int language = 0; language < 2; ++language) {
        if (names[language]->isEmpty())
            continue;
        QSqlQuery fill = c.Prepare(QLatin1String(fills[language]));
        fill.addBindValue(BytesOrNull(*names[language]));
        fill.addBindValue(language == 0 ? ruDigest : enDigest);
        fill.addBindValue(target);
        c.Run(fill);
    }
    return target;
}

namespace {

// The WHERE part of a filter and its values, in order. Empty ids with a
// material asked for: nothing can match.
struct Condition {
    QString sql;
    QVariantList values;
    bool none = false;
};

// The column is one of the ids, given as one parameter whatever their
// number: SQLite's JSON array, PostgreSQL's array.
QString IdsIn(const Journal::Connection& c, const QString& column)
{
    return c.postgres ? QStringLiteral("%1 = ANY (CAST(? AS BIGINT[]))").arg(column)
                      : QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(column);
}

// The ids as one text parameter: 3 and 8 give "[3,8]" for SQLite's json_each and "{3,8}" for
// PostgreSQL's array cast.
QVariant IdsValue(const Journal::Connection& c, const std::vector<qint64>& ids)
{
    QStringList numbers;
    numbers.reserve(static_cast<qsizetype>(ids.size()));
    for (const qint64 id : ids)
        numbers << QString::number(id);
    const QString list = numbers.join(QLatin1Char(','));
    return c.postgres ? QStringLiteral("{%1}").arg(list) : QStringLiteral("[%1]").arg(list);
}

// A part of a text kept as bytes, found byte for byte: no pattern, so `%`
// and `_` are themselves and NUL is found too.
QString Contains(const Journal::Connection& c, const QString& column)
{
    return c.postgres ? QStringLiteral("position(? IN %1) > 0").arg(column)
                      : QStringLiteral("instr(%1, ?) > 0").arg(column);
}

// Which measurements a text filter takes: those whose material's names or
// notes hold it, or (a count's two halves, each through its own index) only
// by the names, or only by the notes and not by the names.
enum class TextPart { Either, Names, NotesOnly };

// Measurements of the named materials beyond which a list is read in its
// order and checked row by row rather than gathered through the material's
// index and sorted.
constexpr int kDenseText = 20000;

// The inner LIMIT stops the count at kDenseText, so a material with a million measurements costs
// no more to count than one with twenty thousand. materials is the list of marks; the ids are
// bound in the same order, then the limit.
bool ManyOf(const Journal::Connection& c, const QString& materials, const QVariantList& ids)
{
    QSqlQuery count = c.Prepare(
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM measurements WHERE material_id IN (%1) LIMIT ?) x")
            .arg(materials));
    for (const QVariant& id : ids)
        count.addBindValue(id);
    count.addBindValue(kDenseText);
    c.Run(count);
    return count.next() && count.value(0).toLongLong() >= kDenseText;
}

// The materials whose names hold the text are looked up first (a few rows);
// the measurements are then found through the material's index and among
// the few that have notes, or, where the names take many, in the list's own
// order (a unary + keeps SQLite from the indexes there).
void AddTextCondition(const Journal::Connection& c, const QByteArray& text, TextPart part, QStringList& parts,
                      QVariantList& values)
{
    QSqlQuery find =
        c.Prepare(QStringLiteral("SELECT id FROM materials WHERE %1 OR %2")
                      .arg(Contains(c, QStringLiteral("name_ru")), Contains(c, QStringLiteral("name_en"))));
    find.addBindValue(text);
    find.addBindValue(text);
    c.Run(find);
    QStringList marks;
    QVariantList materials;
    while (find.next()) {
        marks << QStringLiteral("?");
        materials << find.value(0).toLongLong();
    }
    find.finish();
    const QString inNotes = QStringLiteral("m.id IN (SELECT measurement_id FROM measurement_notes WHERE %1)")
                                .arg(Contains(c, QStringLiteral("notes")));
    const QString named = marks.join(QLatin1Char(','));
    if (part == TextPart::Names) {
        parts << (marks.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("m.material_id IN (%1)").arg(named));
        values << materials;
        return;
    }
    if (part == TextPart::NotesOnly) {
        if (!marks.isEmpty()) {
            // Leaving out the measurements a name already takes keeps the two halves of a count
            // apart, so their sum counts each measurement once.
            parts << QStringLiteral("m.material_id NOT IN (%1)").arg(named);
            values << materials;
        }
        parts << inNotes;
        values << text;
        return;
    }
    if (marks.isEmpty()) {
        parts << inNotes;
    } else {
        const bool dense = !c.postgres && ManyOf(c, named, materials);
        const QString plus = dense ? QStringLiteral("+") : QString();
        parts << QStringLiteral("(%1m.material_id IN (%2) OR %1%3)").arg(plus, named, inNotes);
        values << materials;
    }
    values << text;
}

// Parts and values are pushed together in the order their placeholders appear, then joined with
// AND. A material is taken by the digest of its name in either language, so several entries may
// match. To takes its whole day by stopping before the next midnight, in the meter's clock read as
// UTC like MomentOf.
Condition ConditionOf(const Journal::Connection& c, const JournalFilter& filter, TextPart textPart = TextPart::Either)
{
    Condition condition;
    QStringList parts;
    if (filter.Material) {
        QSqlQuery find = c.Prepare(QStringLiteral("SELECT id FROM materials WHERE digest_ru = ? OR digest_en = ?"));
        const QVariant digest = QCryptographicHash::hash(filter.Material->toUtf8(), QCryptographicHash::Sha256);
        find.addBindValue(digest);
        find.addBindValue(digest);
        c.Run(find);
        QStringList marks;
        while (find.next()) {
            marks << QStringLiteral("?");
            condition.values << find.value(0).toLongLong();
        }
        if (marks.isEmpty())
            condition.none = true;
        parts << QStringLiteral("m.material_id IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (filter.Sample) {
        QSqlQuery find = c.Prepare(QStringLiteral("SELECT id FROM samples WHERE digest = ?"));
        find.addBindValue(QCryptographicHash::hash(filter.Sample->toUtf8(), QCryptographicHash::Sha256));
        c.Run(find);
        if (find.next())
            condition.values << find.value(0).toLongLong();
        else
            condition.none = true;
        parts << QStringLiteral("m.id IN (SELECT measurement_id FROM sample_members WHERE sample_id = ?)");
    }
    if (filter.Text && !filter.Text->isEmpty())
        AddTextCondition(c, filter.Text->toUtf8(), textPart, parts, condition.values);
    if (!filter.Ids.empty()) {
        parts << IdsIn(c, QStringLiteral("m.id"));
        condition.values << IdsValue(c, filter.Ids);
    }
    if (filter.From.isValid()) {
        parts << QStringLiteral("m.moment >= ?");
        condition.values << QDateTime(filter.From, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    }
    if (filter.To.isValid()) {
        parts << QStringLiteral("m.moment < ?");
        condition.values << QDateTime(filter.To.addDays(1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    }
    if (filter.Min) {
        parts << QStringLiteral("m.value_key >= ?");
        // The value bounds go through LowKey and HighKey, so they compare in the stored keys'
        // 1/10000 units.
        condition.values << LowKey(*filter.Min);
    }
    if (filter.Max) {
        parts << QStringLiteral("m.value_key <= ?");
        condition.values << HighKey(*filter.Max);
    }
    if (!parts.isEmpty())
        condition.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return condition;
}

// With Lang at 1 the English name is shown, the Russian one where it is empty; otherwise the other
// way round.
QString ShownName(const QString& ru, const QString& en)
{
    if (Lang == 1)
        return en.isEmpty() ? ru : en;
    return ru.isEmpty() ? en : ru;
}

// Sums come in value keys of 1/10000. The variance is the sample one, (n·Σx² − (Σx)²) / (n(n −
// 1)), clamped at zero against rounding. Keys 10000 and 30000 give n 2, Σx 40000, Σx² 1e9: mean
// 2.0, variance 2e8, standard deviation 1.414 and variation 70.7 %. With a mean of zero no
// variation percent is set.
void FinishFigures(JournalFigures& figures, double sum, double squares)
{
    if (figures.Count == 0)
        return;
    const long double n = static_cast<long double>(figures.Count);
    figures.Mean = static_cast<double>(sum / n / 10000.0L);
    if (figures.Count > 1) {
        long double variance = (n * squares - static_cast<long double>(sum) * sum) / (n * (n - 1));
        variance = std::max<long double>(variance, 0);
        figures.StandardDeviation = static_cast<double>(std::sqrt(variance) / 10000.0L);
        if (figures.Mean != 0)
            figures.VariationPercent = figures.StandardDeviation / figures.Mean * 100.0;
    }
}

} // namespace

namespace {

// One stretch of an order: the rows it holds and the keys that order them,
// the last always the measurement's number. Most orders are one stretch; by
// material, one per material in the order of their names (so each is read
// through its index); by notes, the measurements without any, then those
// with (few, read through their own table).
struct Segment {
    QString where; // empty: every row of the filter
    QVariantList values;
    QStringList keys;
    QVariantList afterKeys; // the keys of the filter's After, where it is in this stretch
    int side = 1;           // where the stretch is against After: -1 before, 0 holds it, 1 after
};

// The After entry's values for a stretch's keys, in the order SegmentsOf lists them. By notes, an
// entry without any yields only its id, matching the no-notes stretch's single key; one with notes
// yields its UTF-8 bytes then its id, matching n.notes.
QVariantList KeysOf(const JournalEntry& e, JournalColumn column)
{
    const Measurement& m = e.Taken;
    switch (column) {
    case JournalColumn::Number:
        return {qint64(m.RecordNumber), e.Id};
    case JournalColumn::Value:
        return {qint64(m.ValueKey()), e.Id};
    case JournalColumn::Range:
        return {m.HasRange() ? qint64(m.RangeLowKey()) : qint64(-1),
                m.HasRange() ? qint64(m.RangeHighKey()) : qint64(-1), e.Id};
    case JournalColumn::Notes:
        if (e.Notes.isEmpty())
            return {e.Id};
        return {e.Notes.toUtf8(), e.Id};
    default:
        return {MomentOf(m), qint64(m.RecordNumber), e.Id};
    }
}

QStringList MomentKeys()
{
    return {QStringLiteral("m.moment"), QStringLiteral("m.record_number"), QStringLiteral("m.id")};
}

// All material entries are read and sorted by shown name, ties by id; the same comparison decides
// which stretches lie before After's material (side -1), hold it (0) or follow it (1).
std::vector<Segment> MaterialSegments(const Journal::Connection& c, const JournalEntry* after)
{
    struct Entry {
        qint64 id;
        QString name;
    };
    std::vector<Entry> materials;
    QSqlQuery query = c.Exec(QStringLiteral("SELECT id, name_ru, name_en FROM materials"));
    while (query.next())
        materials.push_back({query.value(0).toLongLong(), ShownName(TextOf(query.value(1)), TextOf(query.value(2)))});
    auto before = [](const QString& name, qint64 id, const QString& otherName, qint64 otherId) {
        const int by = QString::localeAwareCompare(name, otherName);
        return by != 0 ? by < 0 : id < otherId;
    };
    std::sort(materials.begin(), materials.end(),
              [&](const Entry& a, const Entry& b) { return before(a.name, a.id, b.name, b.id); });
    std::vector<Segment> segments;
    for (const Entry& material : materials) {
        Segment segment{QStringLiteral("m.material_id = ?"), {material.id}, MomentKeys(), {}, 1};
        if (after) {
            const QString afterName = ShownName(after->Taken.MaterialRu, after->Taken.MaterialEn);
            if (material.id == after->MaterialId)
                segment.side = 0;
            else if (before(material.name, material.id, afterName, after->MaterialId))
                segment.side = -1;
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

// Ascending; a descending order reads them the other way round.
std::vector<Segment> SegmentsOf(const Journal::Connection& c, const JournalFilter& filter)
{
    const JournalEntry* after = filter.After.get();
    const JournalColumn column = filter.Order.Column;
    std::vector<Segment> segments;
    switch (column) {
    case JournalColumn::Material:
        segments = MaterialSegments(c, after);
        break;
    case JournalColumn::Notes: {
        // afterSide 1 puts After among the noted measurements, so the no-notes stretch lies wholly
        // before it (-1) and the noted one holds it (0); without notes, the no-notes stretch holds
        // it and the noted one follows.
        const int afterSide = after && !after->Notes.isEmpty() ? 1 : 0;
        segments.push_back(
            {QStringLiteral("n.measurement_id IS NULL"), {}, {QStringLiteral("m.id")}, {}, after ? -afterSide : 1});
        segments.push_back({QStringLiteral("n.measurement_id IS NOT NULL"),
                            {},
                            {QStringLiteral("n.notes"), QStringLiteral("m.id")},
                            {},
                            after ? 1 - afterSide : 1});
        break;
    }
    case JournalColumn::Number:
        segments.push_back({{}, {}, {QStringLiteral("m.record_number"), QStringLiteral("m.id")}, {}, 1});
        break;
    case JournalColumn::Value:
        segments.push_back({{}, {}, {QStringLiteral("m.value_key"), QStringLiteral("m.id")}, {}, 1});
        break;
    case JournalColumn::Range:
        segments.push_back(
            {{}, {}, {QStringLiteral("m.range_low"), QStringLiteral("m.range_high"), QStringLiteral("m.id")}, {}, 1});
        break;
    default:
        segments.push_back({{}, {}, MomentKeys(), {}, 1});
        break;
    }
    // A single-stretch order always holds After.
    if (column != JournalColumn::Material && column != JournalColumn::Notes && after)
        segments.front().side = 0;
    for (Segment& segment : segments)
        if (segment.side == 0)
            segment.afterKeys = KeysOf(*after, column);
    // Descending reads the stretches backwards, so their sides flip: materials A(-1), B(0), C(1)
    // become C(-1), B(0), A(1), and C, now before After, is skipped.
    if (filter.Order.Descending) {
        std::reverse(segments.begin(), segments.end());
        if (after)
            for (Segment& segment : segments)
                segment.side = -segment.side;
    }
    return segments;
}

// After the keys' values in the order: k1 > v1, or k1 = v1 and the rest after
// theirs; written so the first key bounds an index's range.
QString AfterCondition(const QStringList& keys, bool descending, QVariantList& values, const QVariantList& after)
{
    const QString op = descending ? QStringLiteral("<") : QStringLiteral(">");
    if (keys.size() == 1) {
        values << after[0];
        return QStringLiteral("%1 %2 ?").arg(keys[0], op);
    }
    const QStringList rest = keys.mid(1);
    QStringList marks;
    for (qsizetype i = 1; i < keys.size(); ++i)
        marks << QStringLiteral("?");
    values << after[0] << after[0];
    values << after.mid(1);
    const QString restSql =
        rest.size() == 1
            ? QStringLiteral("%1 %2 ?").arg(rest[0], op)
            : QStringLiteral("(%1) %2 (%3)").arg(rest.join(QLatin1Char(',')), op, marks.join(QLatin1Char(',')));
    return QStringLiteral("%1 %2= ? AND (%1 %2 ? OR %3)").arg(keys[0], op, restSql);
}

// Its columns come in the order EntryOf reads them by index; the notes join is a LEFT one, as most
// measurements have none.
const char* const kEntrySelect =
    "SELECT m.moment, m.record_number, m.value_key, m.range_low, m.range_high, m.generation, "
    "m.material_number, t.name_ru, t.name_en, i.read_at, i.meter_version, i.file, i.entered_at, m.id, n.notes, "
    "m.material_id "
    "FROM measurements m JOIN materials t ON t.id = m.material_id JOIN imports i ON i.id = m.import_id "
    "LEFT JOIN measurement_notes n ON n.measurement_id = m.id";

JournalEntry EntryOf(const QSqlQuery& query)
{
    JournalEntry entry;
    Measurement& m = entry.Taken;
    const QDateTime moment = MeterClock(query.value(0).toLongLong());
    m.Date = moment.date();
    m.Time = moment.time();
    m.RecordNumber = query.value(1).toLongLong();
    // Stored keys are scaled integers: the value is divided by 10000, and a range is present
    // unless both ends are -1.
    m.Value = query.value(2).toLongLong() / 10000.0;
    const qint64 low = query.value(3).toLongLong();
    const qint64 high = query.value(4).toLongLong();
    if (low != -1 || high != -1) {
        m.RangeLow = low / 100.0;
        m.RangeHigh = high / 100.0;
    }
    m.Source = static_cast<Generation>(query.value(5).toInt());
    m.MaterialIndex = query.value(6).isNull() ? -1 : query.value(6).toInt();
    m.MaterialRu = TextOf(query.value(7));
    m.MaterialEn = TextOf(query.value(8));
    m.Material = ShownName(m.MaterialRu, m.MaterialEn);
    entry.Source.ReadAt = LocalOf(query.value(9));
    entry.Source.MeterVersion = TextOf(query.value(10));
    entry.Source.File = TextOf(query.value(11));
    entry.EnteredAt = LocalOf(query.value(12));
    entry.Id = query.value(13).toLongLong();
    entry.Notes = TextOf(query.value(14));
    entry.MaterialId = query.value(15).toLongLong();
    return entry;
}

// The WHERE of the filter, the stretch and what comes after `After`.
QString WhereOf(const Condition& condition, const Segment& segment, bool descending, QVariantList& values)
{
    QString sql = condition.sql;
    values = condition.values;
    auto add = [&sql](const QString& part) {
        sql += (sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + part;
    };
    if (!segment.where.isEmpty()) {
        add(segment.where);
        values << segment.values;
    }
    if (segment.side == 0)
        add(AfterCondition(segment.keys, descending, values, segment.afterKeys));
    return sql;
}

// Only called while an offset is left, and List keeps an offset only without After, so no stretch
// here holds After and the direction passed makes no difference. The notes join is there because a
// stretch's own WHERE may name n.
long long CountIn(const Journal::Connection& c, const Condition& condition, const Segment& segment)
{
    QVariantList values;
    const QString where = WhereOf(condition, segment, false, values);
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT count(*) FROM measurements m LEFT JOIN measurement_notes n "
                                               "ON n.measurement_id = m.id") +
                                where);
    for (const QVariant& value : values)
        query.addBindValue(value);
    c.Run(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

// Every key is ordered in the same direction, which the After condition assumes. A limit of -1
// reads the whole stretch; an offset is only added with a limit.
void FetchInto(const Journal::Connection& c, const Condition& condition, const Segment& segment, bool descending,
               int limit, long long offset, std::vector<JournalEntry>& entries)
{
    QVariantList values;
    QString sql = QLatin1String(kEntrySelect) + WhereOf(condition, segment, descending, values);
    QStringList order;
    for (const QString& key : segment.keys)
        order << key + (descending ? QStringLiteral(" DESC") : QString());
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << limit;
        if (offset > 0) {
            sql += QStringLiteral(" OFFSET ?");
            values << offset;
        }
    }
    QSqlQuery query = c.Prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    c.Run(query);
    while (query.next())
        entries.push_back(EntryOf(query));
}

} // namespace

// Stretches wholly before After are passed over, and reading stops once the limit is filled. An
// offset over several stretches is spent by counting them: offset 120 over stretches of 50 and 100
// rows skips the first and reads the second from its 71st row. With After or without a limit the
// offset is ignored.
std::vector<JournalEntry> Journal::List(const JournalFilter& filter) const
{
    std::vector<JournalEntry> entries;
    try {
        const Connection& c = Open();
        const Condition condition = ConditionOf(c, filter);
        if (condition.none)
            return entries;
        const std::vector<Segment> segments = SegmentsOf(c, filter);
        long long skip = filter.After || filter.Limit < 0 ? 0 : filter.Offset;
        for (const Segment& segment : segments) {
            if (segment.side < 0)
                continue;
            const int wanted = filter.Limit < 0 ? -1 : filter.Limit - static_cast<int>(entries.size());
            if (wanted == 0)
                break;
            if (skip > 0 && segments.size() > 1) {
                const long long held = CountIn(c, condition, segment);
                if (held <= skip) {
                    skip -= held;
                    continue;
                }
            }
            FetchInto(c, condition, segment, filter.Order.Descending, wanted, skip, entries);
            skip = 0;
        }
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::QueryFailed).arg(location_.Describe(), failure.cause));
    }
    return entries;
}

// One row per material entry, grouped by t.id so entries sharing names stay apart. The overall
// figures combine the groups' sums and squares rather than their means, and take minimum, maximum,
// first and last across groups; the first group sets them, as overall.Count is still zero then.
JournalStatistics Journal::Statistics(const JournalFilter& filter) const
{
    JournalStatistics statistics;
    try {
        const Condition condition = ConditionOf(Open(), filter);
        if (condition.none)
            return statistics;
        QSqlQuery query = Open().Prepare(
            QStringLiteral("SELECT t.name_ru, t.name_en, count(*), sum(m.value_key), sum(m.value_key * m.value_key), "
                           "min(m.value_key), max(m.value_key), min(m.moment), max(m.moment) "
                           "FROM measurements m JOIN materials t ON t.id = m.material_id") +
            condition.sql + QStringLiteral(" GROUP BY t.id, t.name_ru, t.name_en"));
        for (const QVariant& value : condition.values)
            query.addBindValue(value);
        Open().Run(query);
        double sum = 0;
        double squares = 0;
        JournalFigures& overall = statistics.Overall;
        while (query.next()) {
            JournalFigures figures;
            figures.MaterialRu = TextOf(query.value(0));
            figures.MaterialEn = TextOf(query.value(1));
            figures.Count = query.value(2).toLongLong();
            const double groupSum = query.value(3).toDouble();
            const double groupSquares = query.value(4).toDouble();
            figures.Minimum = query.value(5).toLongLong() / 10000.0;
            figures.Maximum = query.value(6).toLongLong() / 10000.0;
            figures.First = MeterClock(query.value(7).toLongLong());
            figures.Last = MeterClock(query.value(8).toLongLong());
            FinishFigures(figures, groupSum, groupSquares);
            sum += groupSum;
            squares += groupSquares;
            overall.Minimum = overall.Count ? std::min(overall.Minimum, figures.Minimum) : figures.Minimum;
            overall.Maximum = overall.Count ? std::max(overall.Maximum, figures.Maximum) : figures.Maximum;
            overall.First = overall.Count ? std::min(overall.First, figures.First) : figures.First;
            overall.Last = overall.Count ? std::max(overall.Last, figures.Last) : figures.Last;
            overall.Count += figures.Count;
            statistics.Materials.push_back(std::move(figures));
        }
        FinishFigures(overall, sum, squares);
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::QueryFailed).arg(location_.Describe(), failure.cause));
    }
    std::sort(statistics.Materials.begin(), statistics.Materials.end(),
              [](const JournalFigures& a, const JournalFigures& b) {
                  return QString::localeAwareCompare(ShownName(a.MaterialRu, a.MaterialEn),
                                                     ShownName(b.MaterialRu, b.MaterialEn)) < 0;
              });
    return statistics;
}

long long Journal::Count() const
{
    try {
        QSqlQuery query = Open().Exec(QStringLiteral("SELECT count(*) FROM measurements"));
        return query.next() ? query.value(0).toLongLong() : 0;
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::QueryFailed).arg(location_.Describe(), failure.cause));
    }
}

// With a text the count is taken in two halves, measurements of materials whose names hold it and
// then those found only by their notes, each through its own index; NotesOnly leaves out the first
// half's materials, so the sum counts each measurement once. Without a text one Either pass runs
// and the loop stops.
long long Journal::Count(const JournalFilter& filter) const
{
    try {
        // A text's measurements in two halves, each counted through an index.
        const bool text = filter.Text && !filter.Text->isEmpty();
        long long count = 0;
        for (const TextPart part : {text ? TextPart::Names : TextPart::Either, TextPart::NotesOnly}) {
            const Condition condition = ConditionOf(Open(), filter, part);
            if (condition.none)
                return 0;
            QSqlQuery query = Open().Prepare(QStringLiteral("SELECT count(*) FROM measurements m") + condition.sql);
            for (const QVariant& value : condition.values)
                query.addBindValue(value);
            Open().Run(query);
            count += query.next() ? query.value(0).toLongLong() : 0;
            if (!text)
                break;
        }
        return count;
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::QueryFailed).arg(location_.Describe(), failure.cause));
    }
}

namespace {

QVariant SampleDigest(const QString& name)
{
    return QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
}

// The sample's row, its id; a name already taken throws.
qint64 InsertSample(const Journal::Connection& c, const JournalSample& sample, const QString& journal)
{
    QSqlQuery taken = c.Prepare(QStringLiteral("SELECT count(*) FROM samples WHERE digest = ?"));
    taken.addBindValue(SampleDigest(sample.Name));
    c.Run(taken);
    if (taken.next() && taken.value(0).toLongLong() > 0)
        throw JournalError(Tr(JournalTexts::SampleExists).arg(journal, sample.Name));
    taken.finish();
    QSqlQuery insert = c.Prepare(QStringLiteral(
        "INSERT INTO samples (name, digest, material, sample_code, operator, received, notes, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
    insert.addBindValue(sample.Name.toUtf8());
    insert.addBindValue(SampleDigest(sample.Name));
    insert.addBindValue(BytesOrNull(sample.Material));
    insert.addBindValue(BytesOrNull(sample.SampleId));
    insert.addBindValue(BytesOrNull(sample.Operator));
    // Received is stored as a Julian day number; Samples turns it back with fromJulianDay.
    insert.addBindValue(sample.Received.isValid() ? QVariant(sample.Received.toJulianDay()) : NullInteger());
    insert.addBindValue(BytesOrNull(sample.Notes));
    insert.addBindValue(QDateTime::currentSecsSinceEpoch());
    c.Run(insert);
    if (!insert.next())
        throw DatabaseFailure{QStringLiteral("no sample id")};
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();
    return id;
}

// One transaction that changes the journal: all of it or none.
template <typename Change>
auto ChangeJournal(const Journal::Connection& c, bool readOnly, const QString& journal, Change change)
{
    if (readOnly)
        throw JournalError(Tr(JournalTexts::ReadOnly).arg(journal));
    try {
        c.Begin();
        try {
            auto result = change();
            c.Exec(QStringLiteral("COMMIT"));
            return result;
        } catch (...) {
            c.Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::WriteFailed).arg(journal, failure.cause));
    }
}

} // namespace

// The sample row is made even where the filter matches nothing, and commits with no members. Only
// the filter's conditions and Limit count: with a limit, the earliest measurements by moment and
// record number join. The result is the row count the INSERT reports.
int Journal::AddSample(const JournalSample& sample, const JournalFilter& members)
{
    const Connection& c = Open();
    return ChangeJournal(c, c.readOnly, location_.Describe(), [&] {
        const qint64 id = InsertSample(c, sample, location_.Describe());
        const Condition condition = ConditionOf(c, members);
        if (condition.none)
            return 0;
        QString sql = QStringLiteral(
                          "INSERT INTO sample_members (sample_id, measurement_id) SELECT ?, m.id FROM measurements m") +
                      condition.sql;
        if (members.Limit >= 0)
            sql += QStringLiteral(" ORDER BY m.moment, m.record_number LIMIT ?");
        QSqlQuery insert = c.Prepare(sql);
        insert.addBindValue(id);
        for (const QVariant& value : condition.values)
            insert.addBindValue(value);
        if (members.Limit >= 0)
            insert.addBindValue(members.Limit);
        c.Run(insert);
        return insert.numRowsAffected();
    });
}

// One statement stepped once per id: an id of no measurement selects nothing, a repeated id
// conflicts and does nothing, and a negative numRowsAffected counts as none.
int Journal::AddSample(const JournalSample& sample, const std::vector<qint64>& ids)
{
    const Connection& c = Open();
    return ChangeJournal(c, c.readOnly, location_.Describe(), [&] {
        const qint64 id = InsertSample(c, sample, location_.Describe());
        QSqlQuery insert =
            c.Prepare(QStringLiteral("INSERT INTO sample_members (sample_id, measurement_id) "
                                     "SELECT ?, id FROM measurements WHERE id = ? ON CONFLICT DO NOTHING"));
        int added = 0;
        for (const qint64 member : ids) {
            insert.bindValue(0, id);
            insert.bindValue(1, member);
            c.Run(insert);
            added += std::max(insert.numRowsAffected(), 0);
        }
        return added;
    });
}

namespace {

// Inside a change: the measurements leave every sample, their notes and the
// journal; the number removed.
int RemoveRows(const Journal::Connection& c, const std::vector<qint64>& ids)
{
    if (ids.empty())
        return 0;
    const struct {
        const char* table;
        const char* column;
    } parts[] = {{"sample_members", "measurement_id"}, {"measurement_notes", "measurement_id"}, {"measurements", "id"}};
    int removed = 0;
    for (const auto& part : parts) {
        QSqlQuery query = c.Prepare(QStringLiteral("DELETE FROM %1 WHERE %2")
                                        .arg(QLatin1String(part.table), IdsIn(c, QLatin1String(part.column))));
        query.addBindValue(IdsValue(c, ids));
        c.Run(query);
        removed = std::max(query.numRowsAffected(), 0); // the measurements' own, last
    }
    return removed;
}

// The rows of the measurements of these ids, with their samples.
std::vector<JournalRemoval::Row> RowsOf(const Journal::Connection& c, const std::vector<qint64>& ids)
{
    std::vector<JournalRemoval::Row> rows;
    if (ids.empty())
        return rows;
    QSqlQuery query =
        c.Prepare(QStringLiteral("SELECT m.id, m.moment, m.record_number, m.value_key, m.range_low, m.range_high, "
                                 "m.generation, m.material_number, "
                                 "m.material_id, t.name_ru, t.name_en, m.import_id, n.notes FROM measurements m "
                                 "JOIN materials t ON t.id = m.material_id LEFT JOIN measurement_notes n ON "
                                 "n.measurement_id = m.id WHERE %1 "
                                 "ORDER BY m.id")
                      .arg(IdsIn(c, QStringLiteral("m.id"))));
    query.addBindValue(IdsValue(c, ids));
    c.Run(query);
    QHash<qint64, size_t> at;
    while (query.next()) {
        at.insert(query.value(0).toLongLong(), rows.size());
        rows.push_back({query.value(0).toLongLong(),
                        query.value(1).toLongLong(),
                        query.value(2).toLongLong(),
                        query.value(3).toLongLong(),
                        query.value(4).toLongLong(),
                        query.value(5).toLongLong(),
                        query.value(6).toInt(),
                        query.value(7).isNull() ? NullInteger() : QVariant(query.value(7).toLongLong()),
                        query.value(8).toLongLong(),
                        TextOf(query.value(9)),
                        TextOf(query.value(10)),
                        query.value(11).toLongLong(),
                        TextOf(query.value(12)),
                        {}});
    }
    query.finish();
    QSqlQuery samples = c.Prepare(QStringLiteral("SELECT measurement_id, sample_id FROM sample_members WHERE %1 "
                                                 "ORDER BY measurement_id, sample_id")
                                      .arg(IdsIn(c, QStringLiteral("measurement_id"))));
    samples.addBindValue(IdsValue(c, ids));
    c.Run(samples);
    while (samples.next())
        rows[at.value(samples.value(0).toLongLong())].Samples.push_back(samples.value(1).toLongLong());
    return rows;
}

// The material entry of the row, or the one its names have now: an import
// may have joined its entry with another meanwhile.
qint64 MaterialNow(const Journal::Connection& c, const JournalRemoval::Row& row)
{
    QSqlQuery find = c.Prepare(QStringLiteral("SELECT count(*) FROM materials WHERE id = ?"));
    find.addBindValue(row.MaterialId);
    c.Run(find);
    if (find.next() && find.value(0).toLongLong() > 0)
        return row.MaterialId;
    find.finish();
    return ResolveMaterial(c, row.MaterialRu, row.MaterialEn);
}

// Rows per statement of a put back: many for PostgreSQL, where each
// statement is a round trip to the server; one for SQLite, whose statement
// is stepped again in the process (Qt binds hundreds of parameters to one
// SQLite statement slower than it steps one statement hundreds of times).
int PutBackRows(const Journal::Connection& c)
{
    return c.postgres ? 500 : 1;
}

// One statement for each batch of rows: prepared once for the full batches,
// once more for the last, shorter one.
class Batches {
public:
    Batches(const Journal::Connection& c, QString sql, int size, QString mark = QStringLiteral("?"))
        : c_(c), sql_(std::move(sql)), size_(size), mark_(std::move(mark))
    {}

    // Its values are bound by position: (row - first) * size + column.
    QSqlQuery& For(int count)
    {
        if (count != PutBackRows(c_)) {
            last_ = c_.Prepare(sql_.arg(Marks(count, size_, mark_)));
            return *last_;
        }
        if (!full_)
            full_ = c_.Prepare(sql_.arg(Marks(count, size_, mark_)));
        return *full_;
    }

private:
    static QString Marks(int count, int size, const QString& mark);

    const Journal::Connection& c_;
    QString sql_;
    int size_;
    QString mark_;
    std::optional<QSqlQuery> full_;
    std::optional<QSqlQuery> last_;
};

// "(?, ?), (?, ?)": count groups of size marks.
QString Batches::Marks(int count, int size, const QString& mark)
{
    QStringList one;
    for (int i = 0; i < size; ++i)
        one << mark;
    const QString group = QLatin1Char('(') + one.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList groups;
    for (int i = 0; i < count; ++i)
        groups << group;
    return groups.join(QStringLiteral(", "));
}

// The rows back under their own numbers; where an import brought the same
// measurement again meanwhile, the number it has now. Old number to new.
QHash<qint64, qint64> InsertRows(const Journal::Connection& c, const std::vector<JournalRemoval::Row>& rows)
{
    QHash<qint64, qint64> materials;
    QHash<qint64, qint64> numbers;
    Batches batches(c,
                    QStringLiteral("INSERT INTO measurements (id, moment, record_number, value_key, range_low, "
                                   "range_high, generation, material_number, "
                                   "material_id, import_id) VALUES %1 ON CONFLICT DO NOTHING RETURNING id"),
                    10);
    const size_t batch = static_cast<size_t>(PutBackRows(c));
    for (size_t first = 0; first < rows.size(); first += batch) {
        const int count = static_cast<int>(std::min(batch, rows.size() - first));
        QSqlQuery& insert = batches.For(count);
        for (size_t i = first; i < first + static_cast<size_t>(count); ++i) {
            const JournalRemoval::Row& row = rows[i];
            // Material entries are resolved once per old id, so all rows of one entry go to the
            // same current one.
            if (!materials.contains(row.MaterialId))
                materials.insert(row.MaterialId, MaterialNow(c, row));
            // Ten values a row, bound by position in the order of the INSERT's columns.
            int column = static_cast<int>(i - first) * 10;
            for (const QVariant& value :
                 {QVariant(row.Id), QVariant(row.Moment), QVariant(row.Number), QVariant(row.Value), QVariant(row.Low),
                  QVariant(row.High), QVariant(row.Generation), row.MaterialNumber,
                  QVariant(materials.value(row.MaterialId)), QVariant(row.ImportId)})
                insert.bindValue(column++, value);
        }
        c.Run(insert);
        while (insert.next())
            numbers.insert(insert.value(0).toLongLong(), insert.value(0).toLongLong());
    }

    for (const JournalRemoval::Row& row : rows) {
        if (numbers.contains(row.Id))
            continue;
        QSqlQuery find =
            c.Prepare(QStringLiteral("SELECT id FROM measurements WHERE moment = ? AND record_number = ? AND "
                                     "value_key = ? AND range_low = ? AND range_high = ?"));
        for (const qint64 value : {row.Moment, row.Number, row.Value, row.Low, row.High})
            find.addBindValue(value);
        c.Run(find);
        if (!find.next())
            throw DatabaseFailure{QStringLiteral("measurement %1 could not be put back").arg(row.Id)};
        numbers.insert(row.Id, find.value(0).toLongLong());
    }
    return numbers;
}

// Rows of two values, many per statement: "INSERT … VALUES %1 …" or a
// statement that takes them as %1.
void InsertPairs(const Journal::Connection& c, const QString& sql, const QString& mark,
                 const std::vector<std::pair<QVariant, QVariant>>& pairs)
{
    Batches batches(c, sql, 2, mark);
    const size_t batch = static_cast<size_t>(PutBackRows(c));
    for (size_t first = 0; first < pairs.size(); first += batch) {
        const int count = static_cast<int>(std::min(batch, pairs.size() - first));
        QSqlQuery& insert = batches.For(count);
        for (size_t i = first; i < first + static_cast<size_t>(count); ++i) {
            insert.bindValue(static_cast<int>(i - first) * 2, pairs[i].first);
            insert.bindValue(static_cast<int>(i - first) * 2 + 1, pairs[i].second);
        }
        c.Run(insert);
    }
}

} // namespace

int Journal::Remove(const std::vector<qint64>& ids)
{
    const Connection& c = Open();
    return ChangeJournal(c, c.readOnly, location_.Describe(), [&] { return RemoveRows(c, ids); });
}

// Rows are read before they go, and only ids actually found are removed, so the removal returned
// holds exactly what PutBack can restore.
JournalRemoval Journal::TakeOut(const std::vector<qint64>& ids)
{
    const Connection& c = Open();
    return ChangeJournal(c, c.readOnly, location_.Describe(), [&] {
        JournalRemoval removal;
        removal.Rows = RowsOf(c, ids);
        std::vector<qint64> found;
        for (const JournalRemoval::Row& row : removal.Rows)
            found.push_back(row.Id);
        RemoveRows(c, found);
        return removal;
    });
}

// Memberships and notes follow the numbers InsertRows reports, the new one where an import brought
// a measurement back meanwhile. Notes a measurement has gained since are kept, as the insert does
// nothing on conflict.
void Journal::PutBack(const JournalRemoval& removal)
{
    const Connection& c = Open();
    ChangeJournal(c, c.readOnly, location_.Describe(), [&] {
        const QHash<qint64, qint64> numbers = InsertRows(c, removal.Rows);
        std::vector<std::pair<QVariant, QVariant>> members;
        std::vector<std::pair<QVariant, QVariant>> notes;
        for (const JournalRemoval::Row& row : removal.Rows) {
            const qint64 id = numbers.value(row.Id);
            for (const qint64 sample : row.Samples)
                members.emplace_back(sample, id);
            if (!row.Notes.isEmpty())
                notes.emplace_back(id, row.Notes.toUtf8());
        }
        // Samples removed meanwhile are left out.
        InsertPairs(
            c,
            QStringLiteral("WITH v (s, m) AS (VALUES %1) INSERT INTO sample_members (sample_id, measurement_id) "
                           "SELECT s, m FROM v WHERE s IN (SELECT id FROM samples) ON CONFLICT DO NOTHING"),
            QStringLiteral("CAST(? AS BIGINT)"), members);
        InsertPairs(
            c, QStringLiteral("INSERT INTO measurement_notes (measurement_id, notes) VALUES %1 ON CONFLICT DO NOTHING"),
            QStringLiteral("?"), notes);
        return 0;
    });
}

// Old notes are always deleted; new ones go in only for a measurement that exists, so an empty
// text or an unknown id leaves none.
void Journal::SetNotes(qint64 id, const QString& notes)
{
    const Connection& c = Open();
    ChangeJournal(c, c.readOnly, location_.Describe(), [&] {
        QSqlQuery drop = c.Prepare(QStringLiteral("DELETE FROM measurement_notes WHERE measurement_id = ?"));
        drop.addBindValue(id);
        c.Run(drop);
        if (notes.isEmpty())
            return 0;
        QSqlQuery insert = c.Prepare(QStringLiteral(
            "INSERT INTO measurement_notes (measurement_id, notes) SELECT id, ? FROM measurements WHERE id = ?"));
        insert.addBindValue(notes.toUtf8());
        insert.addBindValue(id);
        c.Run(insert);
        return 0;
    });
}

// Statistics runs once per sample after the names are read, each with a filter of only that
// sample, so the list costs one query per sample; its own JournalError passes through untouched.
std::vector<JournalSampleFigures> Journal::Samples() const
{
    std::vector<JournalSampleFigures> samples;
    try {
        QSqlQuery query = Open().Prepare(
            QStringLiteral("SELECT name, material, sample_code, operator, received, notes FROM samples"));
        Open().Run(query);
        while (query.next()) {
            JournalSampleFigures item;
            JournalSample& sample = item.Sample;
            sample.Name = TextOf(query.value(0));
            sample.Material = TextOf(query.value(1));
            sample.SampleId = TextOf(query.value(2));
            sample.Operator = TextOf(query.value(3));
            if (!query.value(4).isNull())
                sample.Received = QDate::fromJulianDay(query.value(4).toLongLong());
            sample.Notes = TextOf(query.value(5));
            samples.push_back(std::move(item));
        }
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::QueryFailed).arg(location_.Describe(), failure.cause));
    }
    for (JournalSampleFigures& item : samples) {
        JournalFilter members;
        members.Sample = item.Sample.Name;
        item.Figures = Statistics(members).Overall;
    }
    std::sort(samples.begin(), samples.end(), [](const JournalSampleFigures& a, const JournalSampleFigures& b) {
        return QString::localeAwareCompare(a.Sample.Name, b.Sample.Name) < 0;
    });
    return samples;
}

// Builds the whole list with every sample's figures and returns the one whose name matches
// exactly.
std::optional<JournalSampleFigures> Journal::SampleNamed(const QString& name) const
{
    for (JournalSampleFigures& item : Samples())
        if (item.Sample.Name == name)
            return std::move(item);
    return std::nullopt;
}

QString ImportCountText(const ImportCount& count)
{
    return Tr(JournalTexts::Added, count.Added).arg(count.Added).arg(count.Known);
}

// A choice that does not parse is thrown as its parse error; the Journal constructor may throw as
// well.
std::unique_ptr<Journal> OpenChosenJournal(const QString& commandLine, const QString& settings)
{
    JournalLocation location;
    QString error;
    if (!ParseJournalLocation(ChosenJournalText(commandLine, settings), location, error))
        throw JournalError(error);
    return std::make_unique<Journal>(location);
}
