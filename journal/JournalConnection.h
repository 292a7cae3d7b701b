#pragma once
// The journal's connection to its database, shared by the rooms that
// implement `Journal` (opening, imports, queries, samples, removal): each
// statement runs through it, each change is one transaction through it, and
// a database's failure becomes the journal's message here. Internal to
// journal/.

#include "journal/Journal.h"
#include "journal/JournalDialect.h"
#include "journal/JournalLocation.h"
#include "journal/JournalTexts.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <type_traits>

class JournalConnection {
public:
    // Not opened yet: the opening does that (JournalOpening.cpp).
    explicit JournalConnection(const JournalLocation& location);
    ~JournalConnection();
    JournalConnection(const JournalConnection&) = delete;
    JournalConnection& operator=(const JournalConnection&) = delete;

    const JournalLocation Location;
    const JournalDialect Dialect;
    const QString Name; // Qt SQL's name of the connection, this journal's own
    bool ReadOnly = false;

    QSqlDatabase Database() const { return QSqlDatabase::database(Name, false); }
    // The driver's words for an open that failed.
    QString OpenFailure() const;
    void Close();

    // Who makes this connection's changes (the dialect's answer, asked once).
    const QString& Who() const;

    QSqlQuery Exec(const QString& sql) const;
    QSqlQuery Prepare(const QString& sql) const;
    // A failed statement throws DatabaseFailure; on PostgreSQL it ends the
    // transaction at once (Qt frees a prepared statement on the server when
    // the query goes, which an aborted transaction would refuse).
    void Run(QSqlQuery& query) const;
    void Begin() const { Dialect.Begin(*this); }
    void Commit() const;
    void Rollback() const;

    // A read; the database's failure throws the journal's "cannot read".
    template <typename Steps>
    auto Read(Steps steps) const;
    // One transaction that changes the journal: all of it or none. A
    // read-only journal, or the database's failure, throws JournalError.
    template <typename Steps>
    auto Change(Steps steps) const;

private:
    mutable QString who_;
};

// The journal's connection, opened again where a server went away, for the
// rooms of the journal that are not `Journal`'s own methods.
JournalConnection& ConnectionOf(const Journal& journal);

template <typename Steps>
auto JournalConnection::Read(Steps steps) const
{
    try {
        return steps();
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::QueryFailed).arg(Location.Describe(), failure.cause));
    }
}

template <typename Steps>
auto JournalConnection::Change(Steps steps) const
{
    if (ReadOnly)
        throw JournalError(Tr(JournalTexts::ReadOnly).arg(Location.Describe()));
    try {
        Begin();
        try {
            if constexpr (std::is_void_v<decltype(steps())>) {
                steps();
                Commit();
            } else {
                auto result = steps();
                Commit();
                return result;
            }
        } catch (...) {
            Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        throw JournalError(Tr(JournalTexts::WriteFailed).arg(Location.Describe(), failure.cause));
    }
}
