#include "journal/JournalDialect.h"

#include "journal/Journal.h"
#include "journal/JournalConnection.h"
#include "journal/JournalDisk.h"
#include "journal/JournalTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Serialises the changes of one PostgreSQL database (imports, and every
// other change with its history entry, whose chain needs one writer at a
// time), as BEGIN IMMEDIATE does for an SQLite file.
constexpr qint64 kImportLock = 0x746c6d4a; // "tlmJ"

// Two SQLite importers take turns: the second waits up to a minute.
constexpr int kBusyWaitMs = 60000;

// SQLite's result codes for a file that is no database or a damaged one.
constexpr int kSqliteNotADatabase = 26;
constexpr int kSqliteCorrupt = 11;

// An import this large changes what PostgreSQL's planner should know at
// once, not when the server's autovacuum comes round to it.
constexpr int kAnalyzeAfterRows = 10000;

// Rows per statement where many are written at once: many for PostgreSQL,
// where each statement is a round trip to the server; one for SQLite, whose
// statement is stepped again in the process (Qt binds hundreds of parameters
// to one SQLite statement slower than it steps one statement hundreds of
// times).
constexpr int kPostgresRowsPerStatement = 500;

// The handle under Qt's driver, of the type its name says (Qt names
// PostgreSQL's by the struct behind the PGconn typedef).
template <class Handle>
Handle* HandleOf(const QSqlDatabase& db, const char* typeName)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        throw DatabaseFailure{QStringLiteral("no %1 handle").arg(QLatin1String(typeName))};
    Handle* raw = *static_cast<Handle* const*>(handle.constData());
    if (!raw)
        throw DatabaseFailure{QStringLiteral("the connection is closed")};
    return raw;
}

// libpq's own question to the server the location names, with its
// timeout: whether a server is there and takes connections at all, whatever
// it would say of this user and database. One that is starting up or
// shutting down (PQPING_REJECT) does not yet, or no longer.
bool ServerAnswers(const JournalLocation& location)
{
    QString options = location.Options;
    if (!options.contains(QLatin1String("connect_timeout=")))
        options += QStringLiteral(" connect_timeout='10'");
    QStringList keywords;
    const auto quoted = [](QString value) {
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    };
    if (!location.Database.isEmpty())
        keywords << QStringLiteral("dbname=") + quoted(location.Database);
    if (!location.User.isEmpty())
        keywords << QStringLiteral("user=") + quoted(location.User);
    keywords << options;
    const PGPing ping = PQping(keywords.join(QLatin1Char(' ')).toUtf8().constData());
    return ping == PQPING_OK || ping == PQPING_NO_ATTEMPT;
}

} // namespace

QString JournalDialect::Driver() const
{
    return postgres_ ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

bool JournalDialect::CheckPlace(const JournalLocation& location) const
{
    if (postgres_)
        return false;
    const QFileInfo info(location.Path);
    if (!info.exists()) {
        if (!MakePrivateFolder(info.absolutePath()))
            throw JournalError(Tr(JournalTexts::CannotCreateFolder).arg(QDir::toNativeSeparators(info.absolutePath())));
        return false;
    }
    if (!info.isFile())
        throw JournalFileUnusable(Tr(JournalTexts::NotAFile).arg(QDir::toNativeSeparators(location.Path)));
    // The file is not opened here to look at its header: closing any other
    // descriptor of it drops the locks SQLite holds on it for this process's
    // connections (POSIX locks), and another process could then damage the
    // journal. SQLite itself tells a file that is no database on the first
    // read, before anything is written.
    // A file nobody may write is kept read-only, root's runs included.
    const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !(info.permissions() & writable) || !info.isWritable() || !QFileInfo(info.absolutePath()).isWritable();
}

void JournalDialect::Configure(QSqlDatabase& db, const JournalLocation& location, bool readOnly) const
{
    if (postgres_) {
        db.setDatabaseName(location.Database);
        db.setUserName(location.User);
        QString options = location.Options;
        if (!options.contains(QLatin1String("connect_timeout=")))
            options += QStringLiteral(" connect_timeout='10'");
        db.setConnectOptions(options + QStringLiteral(" application_name='tlm'"));
    } else {
        const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs);
        if (!readOnly) {
            db.setDatabaseName(location.Path);
            db.setConnectOptions(busy);
            return;
        }
        // A file nobody may write cannot change under the reader: SQLite
        // reads it as it is and makes no -wal or -shm beside it (which it
        // would otherwise, with the file's own mode, and leave there).
        // Another user's journal (0644) is read the same way while its
        // owner's program does not have it open: there is nothing in a
        // write-ahead log to read then, and SQLite's read-only mode would
        // make a -wal and -shm of this user's beside it (which the owner's
        // program could not open for writing), or, in a folder this user
        // may not write, refuse to read at all. While the owner's program
        // has it open, its -wal and -shm are there: SQLite reads through
        // them, the latest changes included, and makes nothing.
        QUrl uri = QUrl::fromLocalFile(location.Path);
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        const bool ownersLog = QFileInfo::exists(location.Path + QStringLiteral("-wal")) &&
                               QFileInfo::exists(location.Path + QStringLiteral("-shm"));
        uri.setQuery(QFileInfo(location.Path).permissions() & writable && ownersLog ? QStringLiteral("mode=ro")
                                                                                    : QStringLiteral("immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(busy + QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    }
}

QStringList JournalDialect::SessionSettings() const
{
    if (!postgres_)
        return {};
    // Qt prepares every statement; a filter's days and material decide which
    // index pays, so each list is planned with its values.
    return {QStringLiteral("SET client_min_messages TO warning"),
            QStringLiteral("SET plan_cache_mode TO force_custom_plan")};
}

QStringList JournalDialect::WriterSettings() const
{
    if (postgres_)
        return {};
    return {QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("PRAGMA synchronous = NORMAL")};
}

const TextPair& JournalDialect::CannotOpen() const
{
    return postgres_ ? JournalTexts::CannotConnect : JournalTexts::CannotOpenFile;
}

void JournalDialect::Refuse(const QString& message) const
{
    if (postgres_)
        throw JournalError(message);
    throw JournalFileUnusable(message);
}

void JournalDialect::OpenFailed(const JournalConnection& c, const DatabaseFailure& failure) const
{
    const JournalLocation& location = c.Location;
    if (!postgres_ && failure.code == kSqliteNotADatabase)
        throw JournalFileUnusable(Tr(JournalTexts::NotSqlite).arg(location.Describe()));
    if (!postgres_ && failure.code == kSqliteCorrupt)
        throw JournalFileUnusable(Tr(JournalTexts::Damaged).arg(location.Describe(), failure.cause));
    const QString message = Tr(CannotOpen()).arg(location.Describe(), CauseOnDisk(location, failure.cause));
    // A server that answered and turned the connection down (a password
    // or a role it does not take, a database it does not have) refuses:
    // asking again later would be refused again.
    if (ConnectionLost(c) && (c.Database().isOpen() || !ServerAnswers(location)))
        throw JournalUnreachable(message);
    throw JournalError(message);
}

void JournalDialect::Failed(const JournalConnection& c, const DatabaseFailure& failure, const TextPair& text) const
{
    const QString journal = c.Location.Describe();
    if (!postgres_ && (failure.code == kSqliteCorrupt || failure.code == kSqliteNotADatabase))
        throw JournalFileUnusable(Tr(JournalTexts::DamagedRead).arg(journal, failure.cause));
    if (ConnectionLost(c)) {
        c.Close();
        throw JournalUnreachable(Tr(JournalTexts::ServerGone).arg(journal, failure.cause));
    }
    throw JournalError(Tr(text).arg(journal, CauseOnDisk(c.Location, failure.cause)));
}

// libpq keeps a connection it has lost as CONNECTION_BAD; one that never
// opened has no handle.
bool JournalDialect::ConnectionLost(const JournalConnection& c) const
{
    if (!postgres_)
        return false;
    const QSqlDatabase db = c.Database();
    if (!db.isValid() || !db.isOpen())
        return true;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "pg_conn*") != 0)
        return true;
    PGconn* raw = *static_cast<PGconn* const*>(handle.constData());
    return !raw || PQstatus(raw) == CONNECTION_BAD;
}

QString JournalDialect::KeyColumn() const
{
    return postgres_ ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                     : QStringLiteral("INTEGER PRIMARY KEY");
}

QString JournalDialect::Bytes() const
{
    return postgres_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
}

QString JournalDialect::JournalTableCount() const
{
    return postgres_ ? QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE "
                                      "table_schema = current_schema() AND table_name = 'journal_schema'")
                     : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                      "AND name = 'journal_schema'");
}

// An SQLite file with tables of its own but no journal belongs to another
// program; a server's database may hold others' tables beside the journal.
QString JournalDialect::ForeignTableCount() const
{
    return postgres_ ? QString() : QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
}

// The schema's second version gives measurements a number of their own.
// SQLite cannot add a key column, so its table is rebuilt with the rowids it
// had; AUTOINCREMENT keeps a removed measurement's number from being given
// to another (PostgreSQL's identity never gives one twice).
QStringList JournalDialect::NumberMeasurements() const
{
    if (postgres_)
        return {QStringLiteral(
            "ALTER TABLE measurements ADD COLUMN id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")};
    const QString columns = QStringLiteral("moment, record_number, value_key, range_low, range_high, generation, "
                                           "material_number, material_id, import_id");
    return {
        QStringLiteral("CREATE TABLE measurements_v2 (id INTEGER PRIMARY KEY AUTOINCREMENT, moment BIGINT NOT NULL, "
                       "record_number BIGINT NOT NULL, value_key BIGINT NOT NULL, range_low BIGINT NOT NULL, "
                       "range_high BIGINT NOT NULL, generation SMALLINT NOT NULL, material_number SMALLINT, "
                       "material_id BIGINT NOT NULL, import_id BIGINT NOT NULL)"),
        QStringLiteral("INSERT INTO measurements_v2 (id, %1) SELECT rowid, %1 FROM measurements ORDER BY rowid")
            .arg(columns),
        QStringLiteral("DROP TABLE measurements"),
        QStringLiteral("ALTER TABLE measurements_v2 RENAME TO measurements"),
        QStringLiteral("CREATE UNIQUE INDEX measurements_identity ON measurements "
                       "(moment, record_number, value_key, range_low, range_high)"),
        QStringLiteral("CREATE INDEX measurements_material ON measurements (material_id, moment, record_number)")};
}

// The history takes inserts only, whoever asks: a trigger refuses an update
// or a delete even to the owner, whom grants do not bind. What gets past it
// (a trigger dropped by hand) the hash chain still shows.
QStringList JournalDialect::HistoryInsertOnly() const
{
    if (!postgres_)
        return {QStringLiteral("CREATE TRIGGER history_no_update BEFORE UPDATE ON history "
                               "BEGIN SELECT RAISE(ABORT, 'the history takes inserts only'); END"),
                QStringLiteral("CREATE TRIGGER history_no_delete BEFORE DELETE ON history "
                               "BEGIN SELECT RAISE(ABORT, 'the history takes inserts only'); END")};
    return {QStringLiteral("CREATE FUNCTION history_insert_only() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'the history takes inserts only'; END $$"),
            QStringLiteral("CREATE TRIGGER history_no_change BEFORE UPDATE OR DELETE ON history "
                           "FOR EACH ROW EXECUTE FUNCTION history_insert_only()"),
            QStringLiteral("CREATE TRIGGER history_no_truncate BEFORE TRUNCATE ON history "
                           "FOR EACH STATEMENT EXECUTE FUNCTION history_insert_only()"),
            // An entry is the role's own, made now: no role writes one in
            // another's name or at another time. Checked in the trigger's
            // condition, so a right entry costs no call of the function.
            QStringLiteral("CREATE FUNCTION history_not_own_entry() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN RAISE EXCEPTION 'a history entry is made by its own role, now'; END $$"),
            QStringLiteral("CREATE TRIGGER history_own_entry BEFORE INSERT ON history FOR EACH ROW "
                           "WHEN (NEW.who IS DISTINCT FROM convert_to(current_user::text, 'UTF8') OR "
                           "NEW.made_at IS DISTINCT FROM %1) EXECUTE FUNCTION history_not_own_entry()")
                .arg(Now())};
}

QString JournalDialect::Now() const
{
    return postgres_ ? QStringLiteral("CAST(floor(extract(epoch FROM now())) AS BIGINT)")
                     : QStringLiteral("CAST(strftime('%s', 'now') AS INTEGER)");
}

bool JournalDialect::OwnsMeasurements(const JournalConnection& c) const
{
    if (!postgres_)
        return true;
    QSqlQuery query = c.Exec(
        QStringLiteral("SELECT pg_has_role(relowner, 'USAGE') FROM pg_class WHERE oid = 'measurements'::regclass"));
    return query.next() && query.value(0).toBool();
}

// Who makes a change: the server's role, which a lab's rights are given to;
// on an SQLite file, the PC's login name.
QString JournalDialect::Who(const JournalConnection& c) const
{
    if (postgres_) {
        QSqlQuery query = c.Exec(QStringLiteral("SELECT current_user"));
        return NextRow(query) ? query.value(0).toString() : QString();
    }
    const passwd* user = getpwuid(geteuid());
    if (user && user->pw_name)
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER", QString::number(geteuid()));
}

// An index of an order ends in the measurement's number, the order's tie
// breaker; SQLite's indexes end in the rowid, which the number is.
QString JournalDialect::NumberAtIndexEnd() const
{
    return postgres_ ? QStringLiteral(", id") : QString();
}

void JournalDialect::Begin(const JournalConnection& c) const
{
    if (postgres_) {
        c.Exec(QStringLiteral("BEGIN"));
        QSqlQuery lock = c.Prepare(QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
        lock.addBindValue(kImportLock);
        c.Run(lock);
    } else {
        c.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
}

// A snapshot: PostgreSQL's repeatable read; SQLite's read transaction sees
// the write-ahead log as it was at its first read.
void JournalDialect::BeginSnapshot(const JournalConnection& c) const
{
    c.Exec(postgres_ ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") : QStringLiteral("BEGIN"));
}

int JournalDialect::InsertMeasurements(const JournalConnection& c, const std::vector<MeasurementRow>& rows,
                                       const std::function<void(int)>& afterBatch, ImportDigest* added) const
{
    const QSqlDatabase db = c.Database();
    if (postgres_)
        return CopyMeasurements(HandleOf<PGconn>(db, "pg_conn*"), rows, afterBatch, added);
    return ::InsertMeasurements(HandleOf<sqlite3>(db, "sqlite3*"), rows, afterBatch, added);
}

void JournalDialect::ReadStoredMeasurements(const JournalConnection& c,
                                            const std::function<void(const StoredMeasurement&)>& take) const
{
    const QSqlDatabase db = c.Database();
    if (postgres_)
        ::ReadStoredMeasurements(HandleOf<PGconn>(db, "pg_conn*"), take);
    else
        ::ReadStoredMeasurements(HandleOf<sqlite3>(db, "sqlite3*"), take);
}

void JournalDialect::CheckBeforeImport(const JournalConnection& c) const
{
    if (postgres_)
        return;
    // The first problem is enough to refuse; the full list is `journal check`'s.
    QSqlQuery check = c.Exec(QStringLiteral("PRAGMA quick_check(1)"));
    if (NextRow(check) && check.value(0).toString() != QLatin1String("ok"))
        throw JournalFileUnusable(Tr(JournalTexts::DamagedRead).arg(c.Location.Describe(), check.value(0).toString()));
}

QStringList JournalDialect::IntegrityProblems(const JournalConnection& c, QString& checked) const
{
    QStringList problems;
    const auto problem = [&](const QString& sql) {
        try {
            QSqlQuery query = c.Exec(sql);
            while (NextRow(query))
                if (query.value(0).toString() != QLatin1String("ok") && !query.value(0).isNull())
                    problems << query.value(0).toString();
        } catch (const DatabaseFailure& failure) {
            problems << failure.cause;
        }
    };
    if (!postgres_) {
        checked = Tr(JournalTexts::CheckedSqlite);
        problem(QStringLiteral("PRAGMA integrity_check"));
        return problems;
    }
    // The server keeps its pages' checksums to itself; what a client can do
    // is read every row of every table (a damaged page fails the read) and,
    // where the database has amcheck, check each B-tree index against its table.
    QStringList tables;
    QSqlQuery names = c.Exec(QStringLiteral("SELECT quote_ident(table_name) FROM information_schema.tables "
                                            "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' "
                                            "ORDER BY table_name"));
    while (NextRow(names))
        tables << names.value(0).toString();
    for (const QString& table : tables)
        problem(
            QStringLiteral("SELECT CASE WHEN count(length(CAST(t AS text))) >= 0 THEN NULL END FROM %1 t").arg(table));
    QSqlQuery amcheck = c.Exec(QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'amcheck'"));
    if (NextRow(amcheck) && amcheck.value(0).toLongLong() > 0) {
        checked = Tr(JournalTexts::CheckedPostgresIndexes).arg(tables.size());
        problem(QStringLiteral("SELECT CASE WHEN bt_index_check(i.indexrelid, true) IS NULL THEN NULL END "
                               "FROM pg_index i JOIN pg_class r ON r.oid = i.indexrelid "
                               "JOIN pg_am a ON a.oid = r.relam JOIN pg_namespace n ON n.oid = r.relnamespace "
                               "WHERE a.amname = 'btree' AND n.nspname = current_schema()"));
    } else {
        checked = Tr(JournalTexts::CheckedPostgresRows).arg(tables.size());
    }
    return problems;
}

void JournalDialect::BeforeImportCommit(const JournalConnection& c, int added) const
{
    // Only the owner may; another role's ANALYZE would only warn.
    if (postgres_ && added >= kAnalyzeAfterRows && OwnsMeasurements(c))
        c.Exec(QStringLiteral("ANALYZE measurements"));
}

// SQLite's write-ahead log holds all of the last import until the journal
// closes (the commit's own checkpoint only copies it into the file): emptied
// at once where no other connection is reading, never waited for. The import
// is in by then, so nothing here fails it.
void JournalDialect::AfterImportCommit(const JournalConnection& c, int added) const
{
    if (postgres_ || added <= 0)
        return;
    QSqlQuery query(c.Database());
    query.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kBusyWaitMs));
}

// SQLite's JSON array, PostgreSQL's array.
QString JournalDialect::IdsIn(const QString& column) const
{
    return postgres_ ? QStringLiteral("%1 = ANY (CAST(? AS BIGINT[]))").arg(column)
                     : QStringLiteral("%1 IN (SELECT value FROM json_each(?))").arg(column);
}

QVariant JournalDialect::IdsValue(const std::vector<qint64>& ids) const
{
    QStringList numbers;
    numbers.reserve(static_cast<qsizetype>(ids.size()));
    for (const qint64 id : ids)
        numbers << QString::number(id);
    const QString list = numbers.join(QLatin1Char(','));
    return postgres_ ? QStringLiteral("{%1}").arg(list) : QStringLiteral("[%1]").arg(list);
}

// No pattern, so `%` and `_` are themselves and NUL is found too.
QString JournalDialect::TextOfBytes(const QString& column) const
{
    return postgres_ ? QStringLiteral("CASE WHEN position('\\x00'::bytea IN %1) > 0 THEN encode(%1, 'escape') "
                                      "ELSE convert_from(%1, 'UTF8') END")
                           .arg(column)
                     : QStringLiteral("CAST(%1 AS TEXT)").arg(column);
}

QString JournalDialect::Timestamp(const QString& seconds) const
{
    return postgres_ ? QStringLiteral("(to_timestamp(%1) AT TIME ZONE 'UTC')").arg(seconds)
                     : QStringLiteral("datetime(%1, 'unixepoch')").arg(seconds);
}

QString JournalDialect::JoinedTexts(const QString& text, const QString& order) const
{
    // SQLite's group_concat takes no order of its own: the rows come ordered.
    return postgres_ ? QStringLiteral("string_agg(%1, '; ' ORDER BY %2)").arg(text, order)
                     : QStringLiteral("group_concat(%1, '; ')").arg(text);
}

QString JournalDialect::Holds(const QString& column) const
{
    return postgres_ ? QStringLiteral("position(? IN %1) > 0").arg(column)
                     : QStringLiteral("instr(%1, ?) > 0").arg(column);
}

// SQLite's unary + keeps a column from its indexes.
QString JournalDialect::WithoutIndex(const QString& expression) const
{
    return postgres_ ? expression : QLatin1Char('+') + expression;
}

int JournalDialect::RowsPerStatement() const
{
    return postgres_ ? kPostgresRowsPerStatement : 1;
}
