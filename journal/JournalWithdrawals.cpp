// Withdrawals: a measurement is never deleted. Withdrawn, it leaves lists,
// counts, figures and new samples, kept with its reason, who and when; put
// back, it is as it was. Each measurement's change is its own history entry,
// written in the same transaction as the change.

#include "journal/Journal.h"

#include "journal/HistoryLog.h"
#include "journal/JournalConnection.h"
#include "journal/JournalTexts.h"

#include <QSqlQuery>

namespace {

// The ids of measurements the journal knows, withdrawn or not as asked, in
// ascending order.
std::vector<qint64> IdsToChange(const JournalConnection& c, const std::vector<qint64>& ids, bool withdrawn)
{
    std::vector<qint64> found;
    if (ids.empty())
        return found;
    QSqlQuery query = c.Prepare(
        QStringLiteral("SELECT m.id FROM measurements m WHERE %1 AND %2 EXISTS (SELECT 1 FROM withdrawals w WHERE "
                       "w.measurement_id = m.id) ORDER BY m.id")
            .arg(c.Dialect.IdsIn(QStringLiteral("m.id")), withdrawn ? QString() : QStringLiteral("NOT")));
    query.addBindValue(c.Dialect.IdsValue(ids));
    c.Run(query);
    while (NextRow(query))
        found.push_back(query.value(0).toLongLong());
    return found;
}

QString CheckedReason(const JournalConnection& c, const QString& reason)
{
    if (reason.trimmed().isEmpty())
        throw JournalError(Tr(JournalTexts::ReasonNeeded).arg(c.Location.Describe()));
    return reason;
}

std::vector<HistoryEntry> Record(const JournalConnection& c, const std::vector<qint64>& ids, bool withdrawing,
                                 const QString& reason)
{
    const QJsonObject in{{QStringLiteral("withdrawn"), false}};
    const QJsonObject out{{QStringLiteral("withdrawn"), true}};
    std::vector<HistoryChange> changes;
    changes.reserve(ids.size());
    for (const qint64 id : ids)
        changes.push_back({withdrawing ? HistoryKind::Withdraw : HistoryKind::PutBack, MeasurementSubject(id),
                           withdrawing ? in : out, withdrawing ? out : in, reason});
    return AppendHistory(c, changes);
}

} // namespace

int Journal::Withdraw(const std::vector<qint64>& ids, const QString& reason)
{
    const JournalConnection& c = Open();
    const QString why = CheckedReason(c, reason);
    return c.Change([&] {
        const std::vector<qint64> found = IdsToChange(c, ids, false);
        const std::vector<HistoryEntry> entries = Record(c, found, true, why);
        if (entries.empty())
            return 0;
        // Who and when as the entries say (one moment, one role), so each
        // row and its entry agree.
        QSqlQuery insert =
            c.Prepare(QStringLiteral("INSERT INTO withdrawals (measurement_id, reason, withdrawn_at, who) SELECT m.id, "
                                     "?, ?, ? FROM measurements m WHERE %1")
                          .arg(c.Dialect.IdsIn(QStringLiteral("m.id"))));
        insert.addBindValue(why.toUtf8());
        insert.addBindValue(entries.front().At.toSecsSinceEpoch());
        insert.addBindValue(entries.front().Who.toUtf8());
        insert.addBindValue(c.Dialect.IdsValue(found));
        c.Run(insert);
        return static_cast<int>(found.size());
    });
}

int Journal::PutBack(const std::vector<qint64>& ids, const QString& reason)
{
    const JournalConnection& c = Open();
    const QString why = CheckedReason(c, reason);
    return c.Change([&] {
        const std::vector<qint64> found = IdsToChange(c, ids, true);
        if (found.empty())
            return 0;
        Record(c, found, false, why);
        QSqlQuery drop = c.Prepare(
            QStringLiteral("DELETE FROM withdrawals WHERE %1").arg(c.Dialect.IdsIn(QStringLiteral("measurement_id"))));
        drop.addBindValue(c.Dialect.IdsValue(found));
        c.Run(drop);
        return static_cast<int>(found.size());
    });
}
