#include "journal/JournalOverview.h"

#include "journal/Journal.h"
#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"

#include <QSqlQuery>

std::vector<JournalMaterial> MaterialsOf(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        QSqlQuery query = c.Exec(QStringLiteral("SELECT id, name_ru, name_en FROM materials ORDER BY id"));
        std::vector<JournalMaterial> materials;
        while (query.next())
            materials.push_back(
                {query.value(0).toLongLong(), TextOfBytes(query.value(1)), TextOfBytes(query.value(2))});
        return materials;
    });
}

// Each bound its own subquery: both databases answer a lone min() or max()
// from the moment's index, where one query with both would read every row.
JournalSpan SpanOf(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        QSqlQuery query = c.Exec(
            QStringLiteral("SELECT (SELECT min(moment) FROM measurements), (SELECT max(moment) FROM measurements)"));
        JournalSpan span;
        if (query.next() && !query.value(0).isNull()) {
            span.First = MeterClock(query.value(0).toLongLong());
            span.Last = MeterClock(query.value(1).toLongLong());
        }
        return span;
    });
}
