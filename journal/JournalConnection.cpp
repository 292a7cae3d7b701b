/*
 * Runs the journal's SQL through one uniquely named Qt SQL connection and turns a failed statement
 * into DatabaseFailure, carrying the database's text (the driver's when that is empty) and
 * SQLite's primary result code. Exec and Run throw on failure, Prepare throws without a code, and
 * Rollback ignores its own result.
 */
#include "journal/JournalConnection.h"

#include <QSqlError>
#include <QUuid>

namespace {

QString CauseOf(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        return error.driverText().trimmed();
    return text;
}

// SQLite's primary result code sits in the low byte of its extended one.
DatabaseFailure FailureOf(const QSqlError& error)
{
    // A native code of "266" gives 266 & 0xff = 10; a code that is no number gives 0.
    return {CauseOf(error), error.nativeErrorCode().toInt() & 0xff};
}

} // namespace

JournalConnection::JournalConnection(const JournalLocation& location)
    : Location(location), Dialect(location.Kind),
      Name(QStringLiteral("tlm-journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

JournalConnection::~JournalConnection()
{
    Close();
}

void JournalConnection::Close()
{
    if (!QSqlDatabase::contains(Name))
        return;
    {
        // Scoped so this handle is gone before removeDatabase, which would otherwise find the
        // connection still in use.
        QSqlDatabase db = Database();
        db.close();
    }
    QSqlDatabase::removeDatabase(Name);
}

const QString& JournalConnection::Who() const
{
    // An empty answer is not kept, so the dialect is asked again next time.
    if (who_.isEmpty())
        who_ = Dialect.Who(*this);
    return who_;
}

QString JournalConnection::OpenFailure() const
{
    return CauseOf(Database().lastError());
}

QSqlQuery JournalConnection::Exec(const QString& sql) const
{
    QSqlQuery query(Database());
    if (!query.exec(sql))
        throw FailureOf(query.lastError());
    return query;
}

QSqlQuery JournalConnection::Prepare(const QString& sql) const
{
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseFailure{CauseOf(query.lastError())};
    return query;
}

void JournalConnection::Run(QSqlQuery& query) const
{
    if (query.exec())
        return;
    const QSqlError error = query.lastError();
    // Rolled back before the throw, so the caller finds no aborted transaction left open.
    if (Dialect.FailureEndsTransaction())
        Rollback();
    throw FailureOf(error);
}

void JournalConnection::Commit() const
{
    Exec(QStringLiteral("COMMIT"));
}

void JournalConnection::Rollback() const
{
    QSqlQuery query(Database());
    query.exec(QStringLiteral("ROLLBACK"));
}
