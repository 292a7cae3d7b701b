#include "journal/JournalConnection.h"

#include <QSqlError>
#include <QUuid>

#include <cstdio>
#include <cstdlib>

namespace {

// On one line: libpq's own texts run over several, with tabs.
QString CauseOf(const QSqlError& error)
{
    QString text = error.databaseText().simplified();
    if (text.isEmpty())
        return error.driverText().simplified();
    return text;
}

// SQLite's primary result code sits in the low byte of its extended one.
DatabaseFailure FailureOf(const QSqlError& error)
{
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

void JournalConnection::Close() const
{
    if (!QSqlDatabase::contains(Name))
        return;
    {
        QSqlDatabase db = Database();
        db.close();
    }
    QSqlDatabase::removeDatabase(Name);
}

const QString& JournalConnection::Who() const
{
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
        throw FailureOf(query.lastError());
    return query;
}

void JournalConnection::Run(QSqlQuery& query) const
{
    if (query.exec())
        return;
    const QSqlError error = query.lastError();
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

void JournalConnection::Failed(const DatabaseFailure& failure, const TextPair& text) const
{
    Dialect.Failed(*this, failure, text);
}

bool NextRow(QSqlQuery& query)
{
    if (query.next())
        return true;
    const QSqlError error = query.lastError();
    if (error.type() != QSqlError::NoError)
        throw FailureOf(error);
    return false;
}

namespace {

// What is not dropped is written as Qt's own handler writes it on a terminal,
// so no handler before needs keeping.
void DropDriverWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const QLatin1String driverTexts[] = {QLatin1String("QSqlQuery::"), QLatin1String("QSqlDatabasePrivate::"),
                                                QLatin1String("Unable to free statement"), QLatin1String("QPSQL"),
                                                QLatin1String("QSQLite")};
    if (type == QtWarningMsg)
        for (const QLatin1String& text : driverTexts)
            if (message.startsWith(text))
                return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    std::fflush(stderr);
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void QuietDatabaseDriverWarnings()
{
    qInstallMessageHandler(DropDriverWarnings);
}
