#include "journal/HistoryLog.h"

#include "journal/JournalConnection.h"

#include <QSqlQuery>

namespace {

// The last entry's number and hash, or none before the first.
std::pair<qint64, QByteArray> LastLink(const JournalConnection& c)
{
    QSqlQuery last = c.Exec(QStringLiteral("SELECT id, hash FROM history ORDER BY id DESC LIMIT 1"));
    if (!last.next())
        return {0, FirstPreviousHash()};
    return {last.value(0).toLongLong(), last.value(1).toByteArray()};
}

} // namespace

HistoryEntry AppendHistory(const JournalConnection& c, const HistoryChange& change)
{
    const auto [lastId, previousHash] = LastLink(c);
    HistoryEntry entry;
    // The number is part of what is hashed, so it is chosen here, under the
    // writers' turn, not by the database after the hash is made.
    entry.Id = lastId + 1;
    entry.At = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    entry.Who = c.Who();
    entry.Kind = change.Kind;
    entry.Subject = change.Subject;
    entry.Before = change.Before;
    entry.After = change.After;
    entry.Why = change.Why;
    entry.PreviousHash = previousHash;
    entry.Hash = HistoryHash(previousHash, entry);
    QSqlQuery insert = c.Prepare(
        QStringLiteral("INSERT INTO history (id, made_at, who, kind, subject, before_state, after_state, why, "
                       "previous_hash, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(entry.Id);
    insert.addBindValue(entry.At.toSecsSinceEpoch());
    insert.addBindValue(entry.Who.toUtf8());
    insert.addBindValue(entry.Kind.toUtf8());
    insert.addBindValue(entry.Subject.toUtf8());
    insert.addBindValue(HistoryJson(entry.Before));
    insert.addBindValue(HistoryJson(entry.After));
    insert.addBindValue(entry.Why.toUtf8());
    insert.addBindValue(entry.PreviousHash);
    insert.addBindValue(entry.Hash);
    c.Run(insert);
    return entry;
}
