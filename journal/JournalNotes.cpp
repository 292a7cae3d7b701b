// Notes of a measurement, in a table of their own: few measurements have
// any, so a text filter or an order by notes reads only those. Each change
// keeps the old and the new notes in the history.

#include "journal/Journal.h"

#include "journal/HistoryLog.h"
#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"

#include <QSqlQuery>

void Journal::SetNotes(qint64 id, const QString& notes)
{
    const JournalConnection& c = Open();
    c.Change([&] {
        QSqlQuery find = c.Prepare(QStringLiteral("SELECT n.notes FROM measurements m "
                                                  "LEFT JOIN measurement_notes n ON n.measurement_id = m.id "
                                                  "WHERE m.id = ?"));
        find.addBindValue(id);
        c.Run(find);
        if (!NextRow(find))
            return; // no such measurement: nothing to note
        const QString before = TextOfBytes(find.value(0));
        find.finish();
        if (before == notes)
            return;
        QSqlQuery drop = c.Prepare(QStringLiteral("DELETE FROM measurement_notes WHERE measurement_id = ?"));
        drop.addBindValue(id);
        c.Run(drop);
        if (!notes.isEmpty()) {
            QSqlQuery insert =
                c.Prepare(QStringLiteral("INSERT INTO measurement_notes (measurement_id, notes) VALUES (?, ?)"));
            insert.addBindValue(id);
            insert.addBindValue(notes.toUtf8());
            c.Run(insert);
        }
        AppendHistory(c, {HistoryKind::Note,
                          MeasurementSubject(id),
                          {{QStringLiteral("notes"), before}},
                          {{QStringLiteral("notes"), notes}},
                          {}});
    });
}
