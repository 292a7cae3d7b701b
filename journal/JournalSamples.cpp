// Samples: named groups of measurements of one specimen, made from a filter
// or from the measurements' own numbers; a sample is itself a filter, so its
// figures are the statistics' own.

#include "journal/Journal.h"

#include "journal/HistoryLog.h"
#include "journal/JournalConnection.h"
#include "journal/JournalFilters.h"
#include "journal/JournalTexts.h"
#include "journal/JournalValues.h"
#include "journal/SampleRows.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <algorithm>

namespace {

// The sample's row, its id; a name already taken throws.
qint64 InsertSample(const JournalConnection& c, const JournalSample& sample)
{
    // A name is found by its digest, the column that has a unique index. The count runs before the
    // insert, so a name already taken throws SampleExists with the journal's description and the
    // name. Nothing is inserted in that case.
    QSqlQuery taken = c.Prepare(QStringLiteral("SELECT count(*) FROM samples WHERE digest = ?"));
    taken.addBindValue(DigestOf(sample.Name));
    c.Run(taken);
    if (taken.next() && taken.value(0).toLongLong() > 0)
        throw JournalError(Tr(JournalTexts::SampleExists).arg(c.Location.Describe(), sample.Name));
    taken.finish();
    // The columns after id and name, then the digest and the moments.
    const QString fields = kSampleColumns.section(QStringLiteral(", "), 2);
    // Counts the columns in fields: the number of commas plus one. For example, "a, b, c" gives 3,
    // so %2 becomes ", ?, ?, ?" and VALUES has 1 + 3 + 3 markers, for the name, the fields, the
    // digest and the two times.
    const int count = fields.count(QLatin1Char(',')) + 1;
    QSqlQuery insert = c.Prepare(QStringLiteral("INSERT INTO samples (name, %1, digest, created_at, updated_at) "
                                                "VALUES (?%2, ?, ?, ?) RETURNING id")
                                     .arg(fields, QStringLiteral(", ?").repeated(count)));
    // Markers are bound in column order: the name as UTF-8 bytes, then BindSampleFields, which
    // must bind in kSampleColumns' order, then the digest and the two times.
    insert.addBindValue(sample.Name.toUtf8());
    BindSampleFields(insert, sample);
    insert.addBindValue(DigestOf(sample.Name));
    // created_at and updated_at share one reading of the clock, in whole seconds since the epoch.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    insert.addBindValue(now);
    insert.addBindValue(now);
    c.Run(insert);
    // RETURNING gives one row holding the id. If no row comes back, DatabaseFailure is thrown.
    if (!insert.next())
        throw DatabaseFailure{QStringLiteral("no sample id")};
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();
    return id;
}

// The history entry of a new sample: its fields and its members.
void RecordNewSample(const JournalConnection& c, JournalSample sample, qint64 id)
{
    // The member ids are read back from the table, in ascending order, so the history entry lists
    // what was actually stored.
    QSqlQuery members =
        c.Prepare(QStringLiteral("SELECT measurement_id FROM sample_members WHERE sample_id = ? ORDER BY 1"));
    members.addBindValue(id);
    c.Run(members);
    QJsonArray ids;
    while (members.next())
        ids.append(members.value(0).toLongLong());
    // sample is a copy, so setting Id here leaves the caller's value unchanged.
    sample.Id = id;
    QJsonObject after = SampleJson(sample);
    after.insert(QStringLiteral("members"), ids);
    // The entry has no before state. Its after state holds the sample's fields and the array of
    // member ids.
    AppendHistory(c, {HistoryKind::SampleAdd, QStringLiteral("sample %1").arg(sample.Name), {}, after, {}});
}

} // namespace

// Inserts the sample, its members and its history entry inside one Change call, and returns the
// number of members added.
int Journal::AddSample(const JournalSample& sample, const JournalFilter& members)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        const qint64 id = InsertSample(c, sample);
        const Condition condition = ConditionOf(c, members);
        // A filter no measurement can match still leaves the new sample, with no members, and its
        // history entry. 0 is returned.
        if (condition.none) {
            RecordNewSample(c, sample, id);
            return 0;
        }
        QString sql = QStringLiteral(
                          "INSERT INTO sample_members (sample_id, measurement_id) SELECT ?, m.id FROM measurements m") +
                      condition.sql;
        // A negative Limit means no limit. Otherwise the earliest measurements are taken, by
        // moment and then by record number. For example, Limit 10 keeps the first ten and Limit 0
        // keeps none.
        if (members.Limit >= 0)
            sql += QStringLiteral(" ORDER BY m.moment, m.record_number LIMIT ?");
        QSqlQuery insert = c.Prepare(sql);
        // Bind order follows the markers in the SQL: the sample id in the SELECT, then the
        // condition's values, then the limit last.
        insert.addBindValue(id);
        for (const QVariant& value : condition.values)
            insert.addBindValue(value);
        if (members.Limit >= 0)
            insert.addBindValue(members.Limit);
        c.Run(insert);
        const int added = insert.numRowsAffected();
        insert.finish();
        // The history entry is written after the members, since it reads them back.
        RecordNewSample(c, sample, id);
        return added;
    });
}

// Runs one statement per id. An id with no measurement selects no row, and a repeated id is
// dropped by ON CONFLICT. For example, {5, 5, 999}, where only 5 exists, adds 1.
int Journal::AddSample(const JournalSample& sample, const std::vector<qint64>& ids)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        const qint64 id = InsertSample(c, sample);
        QSqlQuery insert =
            c.Prepare(QStringLiteral("INSERT INTO sample_members (sample_id, measurement_id) "
                                     "SELECT ?, id FROM measurements WHERE id = ? ON CONFLICT DO NOTHING"));
        int added = 0;
        for (const qint64 member : ids) {
            insert.bindValue(0, id);
            insert.bindValue(1, member);
            c.Run(insert);
            // Qt's numRowsAffected gives -1 when the count is unknown. max keeps such a run from
            // lowering the total.
            added += std::max(insert.numRowsAffected(), 0);
        }
        insert.finish();
        RecordNewSample(c, sample, id);
        return added;
    });
}

// Reads the sample rows in one Read call. It then makes one Statistics call per sample, with a
// filter that names only that sample, and sorts the list by name in the locale's order.
std::vector<JournalSampleFigures> Journal::Samples() const
{
    const JournalConnection& c = Open();
    std::vector<JournalSampleFigures> samples = c.Read([&] {
        std::vector<JournalSampleFigures> read;
        QSqlQuery query = c.Prepare(QStringLiteral("SELECT %1 FROM samples").arg(kSampleColumns));
        c.Run(query);
        while (query.next()) {
            JournalSampleFigures item;
            item.Sample = SampleOfRow(query);
            read.push_back(std::move(item));
        }
        return read;
    });
    for (JournalSampleFigures& item : samples) {
        JournalFilter members;
        members.Sample = item.Sample.Name;
        item.Figures = Statistics(members).Overall;
    }
    std::sort(samples.begin(), samples.end(), [](const JournalSampleFigures& a, const JournalSampleFigures& b) {
        return QString::localeAwareCompare(a.Sample.Name, b.Sample.Name) < 0;
    });
    return samples;
}

// Builds the full list, figures included, and returns the first sample whose name equals name
// exactly. If none does, it returns nullopt.
std::optional<JournalSampleFigures> Journal::SampleNamed(const QString& name) const
{
    for (JournalSampleFigures& item : Samples())
        if (item.Sample.Name == name)
            return std::move(item);
    return std::nullopt;
}
