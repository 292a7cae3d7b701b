// Removal: measurements leave the journal and every sample they were in, at
// once; taken out, they are kept with all that puts them back as they were
// (the same numbers, import, notes and samples), in one transaction.

#include "journal/Journal.h"

#include "journal/JournalConnection.h"
#include "journal/JournalMaterials.h"
#include "journal/JournalValues.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// Inside a change: the measurements leave every sample, their notes and the
// journal; the number removed.
int RemoveRows(const JournalConnection& c, const std::vector<qint64>& ids)
{
    // An empty list deletes nothing and returns 0 before any statement is prepared, so no IdsIn
    // condition is ever built from zero ids.
    if (ids.empty())
        return 0;
    // The order matters: sample memberships and notes point at a measurement, so they are deleted
    // first and the measurements' own rows last, and only that last delete's count is returned.
    const struct {
        const char* table;
        const char* column;
    } parts[] = {{"sample_members", "measurement_id"}, {"measurement_notes", "measurement_id"}, {"measurements", "id"}};
    int removed = 0;
    for (const auto& part : parts) {
        // Each table gets the dialect's "column among ids" condition with one bound value carrying
        // the whole id list, so a single statement serves any number of ids.
        QSqlQuery query = c.Prepare(QStringLiteral("DELETE FROM %1 WHERE %2")
                                        .arg(QLatin1String(part.table), c.Dialect.IdsIn(QLatin1String(part.column))));
        query.addBindValue(c.Dialect.IdsValue(ids));
        c.Run(query);
        // numRowsAffected can be -1 where the driver cannot tell; the clamp turns that into 0
        // rather than a negative count.
        removed = std::max(query.numRowsAffected(), 0); // the measurements' own, last
    }
    return removed;
}

// The rows of the measurements of these ids, with their samples.
std::vector<JournalRemoval::Row> RowsOf(const JournalConnection& c, const std::vector<qint64>& ids)
{
    std::vector<JournalRemoval::Row> rows;
    // No ids gives an empty list without querying.
    if (ids.empty())
        return rows;
    // One row per measurement with its material's names, so the entry can be found again by name
    // if its id has gone; the LEFT JOIN keeps measurements without notes, whose notes column then
    // comes back null.
    QSqlQuery query =
        c.Prepare(QStringLiteral("SELECT m.id, m.moment, m.record_number, m.value_key, m.range_low, m.range_high, "
                                 "m.generation, m.material_number, "
                                 "m.material_id, t.name_ru, t.name_en, m.import_id, n.notes FROM measurements m "
                                 "JOIN materials t ON t.id = m.material_id LEFT JOIN measurement_notes n ON "
                                 "n.measurement_id = m.id WHERE %1 "
                                 "ORDER BY m.id")
                      .arg(c.Dialect.IdsIn(QStringLiteral("m.id"))));
    query.addBindValue(c.Dialect.IdsValue(ids));
    c.Run(query);
    // Measurement id to its index in rows, so the second query's sample ids can be appended to the
    // right row.
    QHash<qint64, size_t> at;
    while (query.next()) {
        at.insert(query.value(0).toLongLong(), rows.size());
        // A null material number stays a typed null (NullInteger) instead of becoming 0, so
        // putting back restores it as null.
        rows.push_back({query.value(0).toLongLong(),
                        query.value(1).toLongLong(),
                        query.value(2).toLongLong(),
                        query.value(3).toLongLong(),
                        query.value(4).toLongLong(),
                        query.value(5).toLongLong(),
                        query.value(6).toInt(),
                        query.value(7).isNull() ? NullInteger() : QVariant(query.value(7).toLongLong()),
                        query.value(8).toLongLong(),
                        TextOfBytes(query.value(9)),
                        TextOfBytes(query.value(10)),
                        query.value(11).toLongLong(),
                        TextOfBytes(query.value(12)),
                        {}});
    }
    // The first query is finished before the second one runs on the same connection.
    query.finish();
    QSqlQuery samples = c.Prepare(QStringLiteral("SELECT measurement_id, sample_id FROM sample_members WHERE %1 "
                                                 "ORDER BY measurement_id, sample_id")
                                      .arg(c.Dialect.IdsIn(QStringLiteral("measurement_id"))));
    samples.addBindValue(c.Dialect.IdsValue(ids));
    c.Run(samples);
    // Ordered by measurement then sample, so each row's Samples list comes out in ascending sample
    // order.
    while (samples.next())
        rows[at.value(samples.value(0).toLongLong())].Samples.push_back(samples.value(1).toLongLong());
    return rows;
}

// The material entry of the row, or the one its names have now: an import
// may have joined its entry with another meanwhile.
qint64 MaterialNow(const JournalConnection& c, const JournalRemoval::Row& row)
{
    // Counts rows with the kept id: 1 where the entry still exists, 0 where it has been joined
    // into another meanwhile.
    QSqlQuery find = c.Prepare(QStringLiteral("SELECT count(*) FROM materials WHERE id = ?"));
    find.addBindValue(row.MaterialId);
    c.Run(find);
    if (find.next() && find.value(0).toLongLong() > 0)
        return row.MaterialId;
    find.finish();
    // Otherwise the entry is resolved from the Russian and English names kept with the row
    // (ResolveMaterial).
    return ResolveMaterial(c, row.MaterialRu, row.MaterialEn);
}

// One statement for each batch of rows: prepared once for the full batches,
// once more for the last, shorter one.
class Batches {
public:
    // size is the number of marks per group, one per column, and mark the text of one placeholder,
    // for instance "CAST(? AS BIGINT)" where a value needs a type; sql must hold one %1 for the
    // groups.
    Batches(const JournalConnection& c, QString sql, int size, QString mark = QStringLiteral("?"))
        : c_(c), sql_(std::move(sql)), size_(size), mark_(std::move(mark))
    {}

    // Its values are bound by position: (row - first) * size + column.
    QSqlQuery& For(int count)
    {
        // The loops feed full batches of PutBackRows and then at most one shorter tail, so any
        // other count is that tail: it is prepared afresh into last_.
        if (count != c_.Dialect.PutBackRows()) {
            last_ = c_.Prepare(sql_.arg(Marks(count, size_, mark_)));
            return *last_;
        }
        // The full-batch statement is prepared on first use and reused by every later full batch.
        if (!full_)
            full_ = c_.Prepare(sql_.arg(Marks(count, size_, mark_)));
        return *full_;
    }

private:
    static QString Marks(int count, int size, const QString& mark);

    // Held by reference: a Batches must not outlive the connection it prepares on.
    const JournalConnection& c_;
    QString sql_;
    int size_;
    QString mark_;
    // Kept apart from last_ so preparing the tail statement does not discard the reusable full
    // one.
    std::optional<QSqlQuery> full_;
    std::optional<QSqlQuery> last_;
};

// "(?, ?), (?, ?)": count groups of size marks.
QString Batches::Marks(int count, int size, const QString& mark)
{
    // For count 2, size 2 and mark "?": one holds "?, ?", the group is "(?, ?)" and the result
    // "(?, ?), (?, ?)".
    QStringList one;
    for (int i = 0; i < size; ++i)
        one << mark;
    const QString group = QLatin1Char('(') + one.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList groups;
    for (int i = 0; i < count; ++i)
        groups << group;
    return groups.join(QStringLiteral(", "));
}

// The rows back under their own numbers; where an import brought the same
// measurement again meanwhile, the number it has now. Old number to new.
QHash<qint64, qint64> InsertRows(const JournalConnection& c, const std::vector<JournalRemoval::Row>& rows)
{
    // Old material id to the id used now, so MaterialNow runs once per distinct material rather
    // than once per row.
    QHash<qint64, qint64> materials;
    // Old measurement number to the one it has now: first the ids the insert returned, each mapped
    // to itself, then the rows that were not inserted.
    QHash<qint64, qint64> numbers;
    Batches batches(c,
                    QStringLiteral("INSERT INTO measurements (id, moment, record_number, value_key, range_low, "
                                   "range_high, generation, material_number, "
                                   "material_id, import_id) VALUES %1 ON CONFLICT DO NOTHING RETURNING id"),
                    10);
    // Rows per statement, from the dialect; with 100 per batch and 250 rows the loop runs with
    // counts 100, 100 and 50, the last on a statement of 50 groups.
    const size_t batch = static_cast<size_t>(c.Dialect.PutBackRows());
    for (size_t first = 0; first < rows.size(); first += batch) {
        const int count = static_cast<int>(std::min(batch, rows.size() - first));
        QSqlQuery& insert = batches.For(count);
        for (size_t i = first; i < first + static_cast<size_t>(count); ++i) {
            const JournalRemoval::Row& row = rows[i];
            if (!materials.contains(row.MaterialId))
                materials.insert(row.MaterialId, MaterialNow(c, row));
            // Ten columns per row in the statement's order: the fourth row of a batch (index 3)
            // binds positions 30 to 39.
            int column = static_cast<int>(i - first) * 10;
            for (const QVariant& value :
                 {QVariant(row.Id), QVariant(row.Moment), QVariant(row.Number), QVariant(row.Value), QVariant(row.Low),
                  QVariant(row.High), QVariant(row.Generation), row.MaterialNumber,
                  QVariant(materials.value(row.MaterialId)), QVariant(row.ImportId)})
                insert.bindValue(column++, value);
        }
        c.Run(insert);
        // RETURNING yields only rows actually inserted; a row that meets an existing one is
        // skipped by ON CONFLICT DO NOTHING and returns nothing here.
        while (insert.next())
            numbers.insert(insert.value(0).toLongLong(), insert.value(0).toLongLong());
    }

    // Each row the insert skipped is matched to the measurement with the same moment, record
    // number, value key and range, and mapped to that one's id.
    for (const JournalRemoval::Row& row : rows) {
        if (numbers.contains(row.Id))
            continue;
        QSqlQuery find =
            c.Prepare(QStringLiteral("SELECT id FROM measurements WHERE moment = ? AND record_number = ? AND "
                                     "value_key = ? AND range_low = ? AND range_high = ?"));
        for (const qint64 value : {row.Moment, row.Number, row.Value, row.Low, row.High})
            find.addBindValue(value);
        c.Run(find);
        // Where no such measurement exists the row conflicted on something else, and the whole
        // change ends with DatabaseFailure naming the old id.
        if (!find.next())
            throw DatabaseFailure{QStringLiteral("measurement %1 could not be put back").arg(row.Id)};
        numbers.insert(row.Id, find.value(0).toLongLong());
    }
    return numbers;
}

// Rows of two values, many per statement: "INSERT … VALUES %1 …" or a
// statement that takes them as %1.
void InsertPairs(const JournalConnection& c, const QString& sql, const QString& mark,
                 const std::vector<std::pair<QVariant, QVariant>>& pairs)
{
    // Two columns per pair: pair i of a batch binds positions 2i and 2i + 1, in the same batches
    // as InsertRows.
    Batches batches(c, sql, 2, mark);
    const size_t batch = static_cast<size_t>(c.Dialect.PutBackRows());
    for (size_t first = 0; first < pairs.size(); first += batch) {
        const int count = static_cast<int>(std::min(batch, pairs.size() - first));
        QSqlQuery& insert = batches.For(count);
        for (size_t i = first; i < first + static_cast<size_t>(count); ++i) {
            insert.bindValue(static_cast<int>(i - first) * 2, pairs[i].first);
            insert.bindValue(static_cast<int>(i - first) * 2 + 1, pairs[i].second);
        }
        c.Run(insert);
    }
}

} // namespace

// One change on the opened journal; the result counts measurement rows deleted, so ids not in the
// journal add nothing.
int Journal::Remove(const std::vector<qint64>& ids)
{
    const JournalConnection& c = Open();
    return c.Change([&] { return RemoveRows(c, ids); });
}

// The rows are read before they are deleted, and only ids actually found are removed, both in one
// change, so the removal returned holds exactly what left.
JournalRemoval Journal::TakeOut(const std::vector<qint64>& ids)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        JournalRemoval removal;
        removal.Rows = RowsOf(c, ids);
        // Ids asked for but absent from the journal drop out here.
        std::vector<qint64> found;
        for (const JournalRemoval::Row& row : removal.Rows)
            found.push_back(row.Id);
        RemoveRows(c, found);
        return removal;
    });
}

// Rows first, in one change with the rest, since memberships and notes must point at the id each
// measurement has after InsertRows.
void Journal::PutBack(const JournalRemoval& removal)
{
    const JournalConnection& c = Open();
    c.Change([&] {
        const QHash<qint64, qint64> numbers = InsertRows(c, removal.Rows);
        std::vector<std::pair<QVariant, QVariant>> members;
        std::vector<std::pair<QVariant, QVariant>> notes;
        for (const JournalRemoval::Row& row : removal.Rows) {
            // Its old number, or that of the same measurement imported again meanwhile.
            const qint64 id = numbers.value(row.Id);
            for (const qint64 sample : row.Samples)
                members.emplace_back(sample, id);
            // Empty notes have no row; notes are stored as UTF-8 bytes.
            if (!row.Notes.isEmpty())
                notes.emplace_back(id, row.Notes.toUtf8());
        }
        // Samples removed meanwhile are left out.
        InsertPairs(
            c,
            QStringLiteral("WITH v (s, m) AS (VALUES %1) INSERT INTO sample_members (sample_id, measurement_id) "
                           "SELECT s, m FROM v WHERE s IN (SELECT id FROM samples) ON CONFLICT DO NOTHING"),
            QStringLiteral("CAST(? AS BIGINT)"), members);
        // ON CONFLICT DO NOTHING keeps notes already present on a measurement that was imported
        // again meanwhile.
        InsertPairs(
            c, QStringLiteral("INSERT INTO measurement_notes (measurement_id, notes) VALUES %1 ON CONFLICT DO NOTHING"),
            QStringLiteral("?"), notes);
    });
}
