/*
 * Tests whether a PostgreSQL journal address can be used before the program switches to it, and
 * describes the answer. ProbeJournal opens a short-lived, read-only, uniquely named connection
 * with time limits. It reads the server's major version, the journal's schema version and the
 * user's rights into a JournalProbe. ProbeUsable judges that result, and ProbeText turns it into a
 * message in the current language.
 */
#include "journal/JournalProbe.h"

#include "journal/Journal.h"
#include "journal/JournalDialect.h"
#include "texts/Language.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
const TextPair Found = {QStringLiteral("PostgreSQL %1, %2, права: %3"),
                        QStringLiteral("PostgreSQL %1, %2, rights: %3")};
const TextPair JournalVersion = {QStringLiteral("журнал версии %1"), QStringLiteral("journal version %1")};
const TextPair NoJournal = {QStringLiteral("журнала ещё нет"), QStringLiteral("no journal yet")};
const TextPair ReadAndAdd = {QStringLiteral("чтение и добавление"), QStringLiteral("read and add")};
const TextPair ReadOnly = {QStringLiteral("только чтение"), QStringLiteral("read only")};
const TextPair Create = {QStringLiteral("создание журнала"), QStringLiteral("making the journal")};
const TextPair NoRights = {QStringLiteral("нет"), QStringLiteral("none")};
const TextPair NotReached = {QStringLiteral("Сервер %1 не отвечает или не пускает: %2"),
                             QStringLiteral("The server %1 cannot be reached or refuses: %2")};
const TextPair Newer = {QStringLiteral("Журнал на %1 версии %2 — новее этой программы (%3): обновите программу."),
                        QStringLiteral("The journal at %1 is of version %2, newer than this program's (%3): update "
                                       "the program.")};
const TextPair Useless = {QStringLiteral("На %1 у этого пользователя нет прав ни читать журнал, ни создать его."),
                          QStringLiteral("At %1 this user may neither read the journal nor make it.")};

// Tries may run in several threads at once: each connection a name of its own.
QString Connection()
{
    return QStringLiteral("tlm-probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// True only when the statement ran and returned a row, so a failed query leaves the probe's field
// untouched.
bool One(QSqlQuery& query, const QString& sql)
{
    return query.exec(sql) && query.next();
}
} // namespace

JournalProbe ProbeJournal(const JournalLocation& location, int seconds)
{
    JournalProbe probe;
    const QString name = Connection();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        JournalLocation timed = location;
        // The dialect adds its own wait where the address names none.
        if (!timed.Options.contains(QLatin1String("connect_timeout=")))
            timed.Options += QStringLiteral(" connect_timeout='%1'").arg(seconds);
        timed.Options += QStringLiteral(" options='-c statement_timeout=%1'").arg(seconds * 1000);
        JournalDialect(JournalKind::Postgres).Configure(db, timed, true);
        if (!db.open()) {
            probe.Failure = db.lastError().databaseText().trimmed();
            if (probe.Failure.isEmpty())
                probe.Failure = db.lastError().text().trimmed();
        } else {
            probe.Reached = true;
            QSqlQuery query(db);
            // server_version_num divided by 10000 gives the major version, so 160004 becomes 16.
            if (One(query, QStringLiteral("SELECT current_setting('server_version_num')::int / 10000")))
                probe.ServerVersion = query.value(0).toInt();
            // to_regclass is null for a missing table, so max(version) is read only where
            // journal_schema exists.
            if (One(query, QStringLiteral("SELECT to_regclass('journal_schema') IS NOT NULL")) &&
                query.value(0).toBool() && One(query, QStringLiteral("SELECT max(version) FROM journal_schema")))
                probe.Schema = query.value(0).toInt();
            // Table rights are asked only where a journal exists. The right to create is asked
            // only where none exists, so Schema decides which rights are known.
            if (probe.Schema > 0 && One(query, QStringLiteral("SELECT has_table_privilege('measurements', 'SELECT'), "
                                                              "has_table_privilege('measurements', 'INSERT')"))) {
                probe.CanRead = query.value(0).toBool();
                probe.CanAdd = query.value(1).toBool();
            }
            if (probe.Schema == 0 &&
                One(query, QStringLiteral("SELECT has_schema_privilege(current_schema(), 'CREATE')")))
                probe.CanCreate = query.value(0).toBool();
            // A failed query's error is reported as Failure, even though Reached stays true.
            if (!query.lastError().databaseText().isEmpty())
                probe.Failure = query.lastError().databaseText().trimmed();
        }
        db.close();
    }
    // The connection is removed only after the block has ended the db handle's life.
    QSqlDatabase::removeDatabase(name);
    return probe;
}

bool ProbeUsable(const JournalProbe& probe)
{
    // The server must be reached and its schema no newer than this program's. The user must be
    // able to read it, or to create it where it is absent.
    return probe.Reached && probe.Schema <= kJournalSchemaVersion && (probe.CanRead || probe.CanCreate);
}

QString ProbeText(const JournalProbe& probe, const JournalLocation& location)
{
    // Failures are checked in order: not reached, then a newer schema, then no usable rights. Only
    // a usable journal gets the version and rights line.
    if (!probe.Reached)
        return Tr(NotReached).arg(location.Describe(), probe.Failure);
    if (probe.Schema > kJournalSchemaVersion)
        return Tr(Newer).arg(location.Describe()).arg(probe.Schema).arg(kJournalSchemaVersion);
    if (!ProbeUsable(probe))
        return Tr(Useless).arg(location.Describe());
    const QString journal = probe.Schema > 0 ? Tr(JournalVersion).arg(probe.Schema) : Tr(NoJournal);
    // With no journal, the right shown is to make one. Otherwise adding is named before read-only.
    const QString rights = probe.Schema == 0 ? Tr(Create)
                           : probe.CanAdd    ? Tr(ReadAndAdd)
                           : probe.CanRead   ? Tr(ReadOnly)
                                             : Tr(NoRights);
    return Tr(Found).arg(probe.ServerVersion).arg(journal, rights);
}
