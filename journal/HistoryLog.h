#pragma once
// Writing the history: every change of the journal appends its entry here,
// inside the change's own transaction (JournalConnection::Change), so a
// change and its entry are in the journal together or not at all. Every
// change takes the writers' turn (BEGIN IMMEDIATE, PostgreSQL's advisory
// lock), so the chain has one writer at a time. Internal to journal/.

#include "journal/JournalHistory.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

class JournalConnection;
class QSqlQuery;

struct HistoryChange {
    QString Kind; // HistoryKind
    QString Subject;
    QJsonObject Before;
    QJsonObject After;
    QString Why;
};

// The entry as written (its number, moment, who and hashes filled in).
HistoryEntry AppendHistory(const JournalConnection& c, const HistoryChange& change);
// Entries of one change that touches many subjects (a withdrawal of many
// measurements), one after another at one moment, written many to a
// statement where the database is a round trip away.
std::vector<HistoryEntry> AppendHistory(const JournalConnection& c, const std::vector<HistoryChange>& changes);

// The subject of a measurement's entries, and its number back from it (-1
// for any other subject).
QString MeasurementSubject(qint64 id);
qint64 MeasurementOfSubject(const QString& subject);
// An import's subject ("import 7").
QString ImportSubject(qint64 id);
qint64 ImportOfSubject(const QString& subject);

// An entry as the journal stores it, its fields' bytes as its hash took them.
struct StoredHistoryRow {
    qint64 Id = 0;
    qint64 At = 0;
    QByteArray Who, Kind, Subject, Before, After, Why, PreviousHash, Hash;

    // Its hash worked out again from its fields and its own previous hash.
    QByteArray HashOfContent() const;
    HistoryEntry Entry() const;
};
// The columns, in StoredHistoryRow's order, for a SELECT of the history.
extern const QString kHistoryColumns;
StoredHistoryRow StoredHistoryOf(const QSqlQuery& query);
