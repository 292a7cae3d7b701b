#pragma once
// The journal's two backends for the tests of one program: SQLite files in
// a temporary folder, and databases of one PostgreSQL server started for the
// program (stopped when the tests end); a fixture that opens a fresh journal
// of either for each test.

#include "journal/Journal.h"
#include "tests/support/PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline PostgresServer& Server()
{
    static std::unique_ptr<PostgresServer> server;
    if (!server)
        server = std::make_unique<PostgresServer>();
    return *server;
}

// Stops the server when the program ends, not at the static's destruction
// (after the application object).
class StopServer : public testing::Environment {
public:
    void TearDown() override { Server().Stop(); }
};
[[maybe_unused]] inline testing::Environment* const stopServer = testing::AddGlobalTestEnvironment(new StopServer);

inline QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// A new journal's place on the backend ("sqlite" or "postgresql").
inline QString NewJournalText(const std::string& backend)
{
    static int files = 0;
    if (backend == "sqlite")
        return QStringLiteral("sqlite:") + Folder().filePath(QStringLiteral("journal-%1/journal.sqlite").arg(++files));
    return Server().Uri(Server().NewDatabase());
}

inline JournalLocation LocationOf(const QString& text)
{
    JournalLocation location;
    QString error;
    EXPECT_TRUE(ParseJournalLocation(text, location, error)) << error.toStdString();
    return location;
}

// Statements run beside the journal, on a connection of their own; the
// first column of the last one's first row.
inline QVariant RawSql(const JournalLocation& location, const QStringList& statements)
{
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(location.Kind == JournalKind::Postgres ? QStringLiteral("QPSQL")
                                                                                           : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("raw"));
        if (location.Kind == JournalKind::Postgres) {
            db.setDatabaseName(location.Database);
            db.setUserName(location.User);
            db.setConnectOptions(location.Options);
        } else {
            db.setDatabaseName(location.Path);
        }
        EXPECT_TRUE(db.open());
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
            if (query.next())
                result = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return result;
}

// A fresh journal on the test's backend.
class JournalBackendTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        text_ = NewJournalText(GetParam());
        location_ = LocationOf(text_);
        journal_ = std::make_unique<Journal>(location_);
    }

    // What a second program sees: a connection of its own.
    std::unique_ptr<Journal> Reopen() { return std::make_unique<Journal>(location_); }

    QString text_;
    JournalLocation location_;
    std::unique_ptr<Journal> journal_;
};

#define TLM_ON_BOTH_BACKENDS(Suite)                                                                                    \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, testing::Values("sqlite", "postgresql"),                                 \
                             [](const testing::TestParamInfo<std::string>& info) { return info.param; })
