#pragma once
// Writing the history: every change of the journal appends its entry here,
// inside the change's own transaction (JournalConnection::Change), so a
// change and its entry are in the journal together or not at all. Every
// change takes the writers' turn (BEGIN IMMEDIATE, PostgreSQL's advisory
// lock), so the chain has one writer at a time. Internal to journal/.

#include "journal/JournalHistory.h"

#include <QJsonObject>
#include <QString>

class JournalConnection;

struct HistoryChange {
    QString Kind; // HistoryKind
    QString Subject;
    QJsonObject Before;
    QJsonObject After;
    QString Why;
};

// The entry as written (its number, moment, who and hashes filled in).
HistoryEntry AppendHistory(const JournalConnection& c, const HistoryChange& change);
