// Notes of a measurement, in a table of their own: few measurements have
// any, so a text filter or an order by notes reads only those.

#include "journal/Journal.h"

#include "journal/JournalConnection.h"

#include <QSqlQuery>

void Journal::SetNotes(qint64 id, const QString& notes)
{
    const JournalConnection& c = Open();
    c.Change([&] {
        QSqlQuery drop = c.Prepare(QStringLiteral("DELETE FROM measurement_notes WHERE measurement_id = ?"));
        drop.addBindValue(id);
        c.Run(drop);
        if (notes.isEmpty())
            return;
        QSqlQuery insert = c.Prepare(QStringLiteral(
            "INSERT INTO measurement_notes (measurement_id, notes) SELECT id, ? FROM measurements WHERE id = ?"));
        insert.addBindValue(notes.toUtf8());
        insert.addBindValue(id);
        c.Run(insert);
    });
}
