// Queries: a list in one of six orders, read a page at a time after the last
// row of the page before (through an index of the order); counts; the
// statistics the database sums per material entry.

#include "journal/Journal.h"

#include "journal/JournalConnection.h"
#include "journal/JournalFilters.h"
#include "journal/JournalValues.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// n, mean, sample standard deviation and CV % of values summed in
// ten-thousandths (exact integers) by the database.
void FinishFigures(JournalFigures& figures, double sum, double squares)
{
    // With no rows nothing is set, so Mean, StandardDeviation and VariationPercent keep the values
    // the caller's JournalFigures already had.
    if (figures.Count == 0)
        return;
    const long double n = static_cast<long double>(figures.Count);
    figures.Mean = static_cast<double>(sum / n / 10000.0L);
    if (figures.Count > 1) {
        // Sample variance from the two sums, (n·Σx² − (Σx)²) / (n(n−1)), still in ten-thousandths
        // squared. For example, values 1.0 and 3.0 have keys 10000 and 30000, so sum = 40000 and
        // squares = 1e9. With n = 2 this gives (2e9 − 1.6e9) / 2 = 2e8, so the deviation is √2e8 /
        // 10000 ≈ 1.414, the mean is 2.0 and CV ≈ 70.7 %.
        long double variance = (n * squares - static_cast<long double>(sum) * sum) / (n * (n - 1));
        // Cancellation between the two large products can leave a tiny negative numerator when all
        // values are equal; clamping keeps sqrt from getting a negative argument.
        variance = std::max<long double>(variance, 0);
        figures.StandardDeviation = static_cast<double>(std::sqrt(variance) / 10000.0L);
        // A mean of zero leaves VariationPercent as it was instead of dividing by zero.
        if (figures.Mean != 0)
            figures.VariationPercent = figures.StandardDeviation / figures.Mean * 100.0;
    }
}

// One stretch of an order: the rows it holds and the keys that order them,
// the last always the measurement's number. Most orders are one stretch; by
// material, one per material in the order of their names (so each is read
// through its index); by notes, the measurements without any, then those
// with (few, read through their own table).
struct Segment {
    // Bound through `values`; WhereOf joins it to the filter's condition with AND.
    QString where; // empty: every row of the filter
    QVariantList values;
    // The ORDER BY columns in order; KeysOf must give an entry's values in exactly this order and
    // count.
    QStringList keys;
    QVariantList afterKeys; // the keys of the filter's After, where it is in this stretch
    // Without After every stretch keeps 1, so all are read; List skips stretches at -1, and only
    // the stretch at 0 gets an AfterCondition.
    int side = 1;           // where the stretch is against After: -1 before, 0 holds it, 1 after
};

// The After entry's values for the keys SegmentsOf picks for `column`, so AfterCondition can
// compare rows against them. For Range, an entry without a range gives -1 for both keys, the pair
// EntryOf reads back as no range. For Notes, an entry without notes gives only its id, matching
// the one-key stretch of rows without notes. Notes are compared as UTF-8 bytes, as the column is
// read through TextOfBytes.
QVariantList KeysOf(const JournalEntry& e, JournalColumn column)
{
    const Measurement& m = e.Taken;
    switch (column) {
    case JournalColumn::Number:
        return {qint64(m.RecordNumber), e.Id};
    case JournalColumn::Value:
        return {qint64(m.ValueKey()), e.Id};
    case JournalColumn::Range:
        return {m.HasRange() ? qint64(m.RangeLowKey()) : qint64(-1),
                m.HasRange() ? qint64(m.RangeHighKey()) : qint64(-1), e.Id};
    case JournalColumn::Notes:
        if (e.Notes.isEmpty())
            return {e.Id};
        return {e.Notes.toUtf8(), e.Id};
    default:
        // Moment and Material both fall here: material stretches are ordered by MomentKeys inside
        // each material.
        return {MomentOf(m), qint64(m.RecordNumber), e.Id};
    }
}

QStringList MomentKeys()
{
    // Record number and id break ties on the moment, so each row has exactly one place in the
    // order and paging after a row neither repeats nor loses any.
    return {QStringLiteral("m.moment"), QStringLiteral("m.record_number"), QStringLiteral("m.id")};
}

// Sorts the materials in the client by their shown name, locale-aware, with ties broken by id.
// With an After entry, its material's stretch gets side 0, materials sorting before it get -1 and
// those after keep 1.
std::vector<Segment> MaterialSegments(const JournalConnection& c, const JournalEntry* after)
{
    struct Entry {
        qint64 id;
        QString name;
    };
    std::vector<Entry> materials;
    QSqlQuery query = c.Exec(QStringLiteral("SELECT id, name_ru, name_en FROM materials"));
    while (query.next())
        materials.push_back(
            {query.value(0).toLongLong(), ShownName(TextOfBytes(query.value(1)), TextOfBytes(query.value(2)))});
    // The same comparison sorts the stretches and places After's material, so the two always agree
    // on which stretches lie before it.
    auto before = [](const QString& name, qint64 id, const QString& otherName, qint64 otherId) {
        const int by = QString::localeAwareCompare(name, otherName);
        return by != 0 ? by < 0 : id < otherId;
    };
    std::sort(materials.begin(), materials.end(),
              [&](const Entry& a, const Entry& b) { return before(a.name, a.id, b.name, b.id); });
    std::vector<Segment> segments;
    for (const Entry& material : materials) {
        Segment segment{QStringLiteral("m.material_id = ?"), {material.id}, MomentKeys(), {}, 1};
        if (after) {
            const QString afterName = ShownName(after->Taken.MaterialRu, after->Taken.MaterialEn);
            if (material.id == after->MaterialId)
                segment.side = 0;
            else if (before(material.name, material.id, afterName, after->MaterialId))
                segment.side = -1;
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

// Ascending; a descending order reads them the other way round.
std::vector<Segment> SegmentsOf(const JournalConnection& c, const JournalFilter& filter)
{
    const JournalEntry* after = filter.After.get();
    const JournalColumn column = filter.Order.Column;
    std::vector<Segment> segments;
    switch (column) {
    case JournalColumn::Material:
        segments = MaterialSegments(c, after);
        break;
    case JournalColumn::Notes: {
        // 1 when After has notes. The stretch without notes then gets -1 (before it) and the
        // stretch with notes gets 0 (holds it). When After has no notes, the first stretch gets 0
        // and the second 1.
        const int afterSide = after && !after->Notes.isEmpty() ? 1 : 0;
        segments.push_back(
            {QStringLiteral("n.measurement_id IS NULL"), {}, {QStringLiteral("m.id")}, {}, after ? -afterSide : 1});
        segments.push_back({QStringLiteral("n.measurement_id IS NOT NULL"),
                            {},
                            {QStringLiteral("n.notes"), QStringLiteral("m.id")},
                            {},
                            after ? 1 - afterSide : 1});
        break;
    }
    case JournalColumn::Number:
        segments.push_back({{}, {}, {QStringLiteral("m.record_number"), QStringLiteral("m.id")}, {}, 1});
        break;
    case JournalColumn::Value:
        segments.push_back({{}, {}, {QStringLiteral("m.value_key"), QStringLiteral("m.id")}, {}, 1});
        break;
    case JournalColumn::Range:
        segments.push_back(
            {{}, {}, {QStringLiteral("m.range_low"), QStringLiteral("m.range_high"), QStringLiteral("m.id")}, {}, 1});
        break;
    default:
        segments.push_back({{}, {}, MomentKeys(), {}, 1});
        break;
    }
    // Orders of a single stretch always hold the After row.
    if (column != JournalColumn::Material && column != JournalColumn::Notes && after)
        segments.front().side = 0;
    for (Segment& segment : segments)
        if (segment.side == 0)
            segment.afterKeys = KeysOf(*after, column);
    // Descending reverses the stretches and negates each side, since a stretch before After
    // ascending comes after it descending. For example, by notes with After having notes,
    // ascending sides [-1, 0] become [0, 1]: the rows with notes come first, then all of those
    // without.
    if (filter.Order.Descending) {
        std::reverse(segments.begin(), segments.end());
        if (after)
            for (Segment& segment : segments)
                segment.side = -segment.side;
    }
    return segments;
}

// After the keys' values in the order: k1 > v1, or k1 = v1 and the rest after
// theirs; written so the first key bounds an index's range.
QString AfterCondition(const QStringList& keys, bool descending, QVariantList& values, const QVariantList& after)
{
    // One operator serves every key, so FetchInto must order all keys in the same direction.
    const QString op = descending ? QStringLiteral("<") : QStringLiteral(">");
    if (keys.size() == 1) {
        values << after[0];
        return QStringLiteral("%1 %2 ?").arg(keys[0], op);
    }
    const QStringList rest = keys.mid(1);
    QStringList marks;
    for (qsizetype i = 1; i < keys.size(); ++i)
        marks << QStringLiteral("?");
    // With keys (a, b, c) ascending and After's values (1, 2, 3), the condition is "a >= ? AND (a
    // > ? OR (b,c) > (?,?))" and the values are 1, 1, 2, 3. The first key's value is bound twice,
    // once per mark. The row comparison of the rest is lexicographic, so it keeps the order of the
    // remaining keys.
    values << after[0] << after[0];
    values << after.mid(1);
    const QString restSql =
        rest.size() == 1
            ? QStringLiteral("%1 %2 ?").arg(rest[0], op)
            : QStringLiteral("(%1) %2 (%3)").arg(rest.join(QLatin1Char(',')), op, marks.join(QLatin1Char(',')));
    return QStringLiteral("%1 %2= ? AND (%1 %2 ? OR %3)").arg(keys[0], op, restSql);
}

// EntryOf reads these columns by position (0 to 15), so the two must change together. The LEFT
// JOIN keeps measurements without notes, whose notes come back NULL.
const char* const kEntrySelect =
    "SELECT m.moment, m.record_number, m.value_key, m.range_low, m.range_high, m.generation, "
    "m.material_number, t.name_ru, t.name_en, i.read_at, i.meter_version, i.file, i.entered_at, m.id, n.notes, "
    "m.material_id "
    "FROM measurements m JOIN materials t ON t.id = m.material_id JOIN imports i ON i.id = m.import_id "
    "LEFT JOIN measurement_notes n ON n.measurement_id = m.id";

JournalEntry EntryOf(const QSqlQuery& query)
{
    JournalEntry entry;
    Measurement& m = entry.Taken;
    const QDateTime moment = MeterClock(query.value(0).toLongLong());
    m.Date = moment.date();
    m.Time = moment.time();
    m.RecordNumber = query.value(1).toLongLong();
    // value_key holds ten-thousandths.
    m.Value = query.value(2).toLongLong() / 10000.0;
    const qint64 low = query.value(3).toLongLong();
    const qint64 high = query.value(4).toLongLong();
    // Both keys at -1 mean no range, as KeysOf writes; then RangeLow and RangeHigh keep
    // Measurement's defaults. Range keys hold hundredths.
    if (low != -1 || high != -1) {
        m.RangeLow = low / 100.0;
        m.RangeHigh = high / 100.0;
    }
    m.Source = static_cast<Generation>(query.value(5).toInt());
    // A NULL material number is read as -1.
    m.MaterialIndex = query.value(6).isNull() ? -1 : query.value(6).toInt();
    m.MaterialRu = TextOfBytes(query.value(7));
    m.MaterialEn = TextOfBytes(query.value(8));
    m.Material = ShownName(m.MaterialRu, m.MaterialEn);
    entry.Source.ReadAt = LocalMomentOf(query.value(9));
    entry.Source.MeterVersion = TextOfBytes(query.value(10));
    entry.Source.File = TextOfBytes(query.value(11));
    entry.EnteredAt = LocalMomentOf(query.value(12));
    entry.Id = query.value(13).toLongLong();
    entry.Notes = TextOfBytes(query.value(14));
    entry.MaterialId = query.value(15).toLongLong();
    return entry;
}

// The WHERE of the filter, the stretch and what comes after `After`.
QString WhereOf(const Condition& condition, const Segment& segment, bool descending, QVariantList& values)
{
    // condition.sql already holds its own WHERE when it is not empty. Otherwise `add` starts one.
    QString sql = condition.sql;
    values = condition.values;
    // Values are appended in the order their marks appear in the SQL: the filter's, then the
    // stretch's, then After's.
    auto add = [&sql](const QString& part) {
        sql += (sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + part;
    };
    if (!segment.where.isEmpty()) {
        add(segment.where);
        values << segment.values;
    }
    if (segment.side == 0)
        add(AfterCondition(segment.keys, descending, values, segment.afterKeys));
    return sql;
}

// Only List calls this, when skipping an Offset, which happens only without After. Then no stretch
// has side 0, so the direction passed to WhereOf does not matter. The notes join is needed because
// a stretch's condition may name n.measurement_id.
long long CountIn(const JournalConnection& c, const Condition& condition, const Segment& segment)
{
    QVariantList values;
    const QString where = WhereOf(condition, segment, false, values);
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT count(*) FROM measurements m LEFT JOIN measurement_notes n "
                                               "ON n.measurement_id = m.id") +
                                where);
    for (const QVariant& value : values)
        query.addBindValue(value);
    c.Run(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

void FetchInto(const JournalConnection& c, const Condition& condition, const Segment& segment, bool descending,
               int limit, long long offset, std::vector<JournalEntry>& entries)
{
    QVariantList values;
    QString sql = QLatin1String(kEntrySelect) + WhereOf(condition, segment, descending, values);
    QStringList order;
    for (const QString& key : segment.keys)
        order << key + (descending ? QStringLiteral(" DESC") : QString());
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    // A negative limit reads the stretch to its end; OFFSET is only added together with a LIMIT.
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << limit;
        if (offset > 0) {
            sql += QStringLiteral(" OFFSET ?");
            values << offset;
        }
    }
    QSqlQuery query = c.Prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    c.Run(query);
    while (query.next())
        entries.push_back(EntryOf(query));
}

} // namespace

std::vector<JournalEntry> Journal::List(const JournalFilter& filter) const
{
    const JournalConnection& c = Open();
    return c.Read([&] {
        std::vector<JournalEntry> entries;
        const Condition condition = ConditionOf(c, filter);
        if (condition.none)
            return entries;
        const std::vector<Segment> segments = SegmentsOf(c, filter);
        // Offset counts only when there is no After and a limit is set. With After, paging
        // continues from that row instead.
        long long skip = filter.After || filter.Limit < 0 ? 0 : filter.Offset;
        // Stretches are read in order until Limit rows are gathered; rows from later stretches
        // follow those of earlier ones.
        for (const Segment& segment : segments) {
            if (segment.side < 0)
                continue;
            // -1 means unlimited and reaches FetchInto as no LIMIT.
            const int wanted = filter.Limit < 0 ? -1 : filter.Limit - static_cast<int>(entries.size());
            if (wanted == 0)
                break;
            // With several stretches the Offset is spread across them by counting. For Offset 120
            // and stretches of 50 and 100 rows, the first is skipped whole (skip becomes 70) and
            // the second is read with OFFSET 70. A single stretch takes the offset directly.
            if (skip > 0 && segments.size() > 1) {
                const long long held = CountIn(c, condition, segment);
                if (held <= skip) {
                    skip -= held;
                    continue;
                }
            }
            FetchInto(c, condition, segment, filter.Order.Descending, wanted, skip, entries);
            // Only the first stretch that is read takes the remaining offset.
            skip = 0;
        }
        return entries;
    });
}

JournalStatistics Journal::Statistics(const JournalFilter& filter) const
{
    const JournalConnection& c = Open();
    JournalStatistics statistics = c.Read([&] {
        JournalStatistics read;
        const Condition condition = ConditionOf(c, filter);
        if (condition.none)
            return read;
        QSqlQuery query = c.Prepare(
            QStringLiteral("SELECT t.name_ru, t.name_en, count(*), sum(m.value_key), sum(m.value_key * m.value_key), "
                           "min(m.value_key), max(m.value_key), min(m.moment), max(m.moment) "
                           "FROM measurements m JOIN materials t ON t.id = m.material_id") +
            condition.sql + QStringLiteral(" GROUP BY t.id, t.name_ru, t.name_en"));
        for (const QVariant& value : condition.values)
            query.addBindValue(value);
        c.Run(query);
        double sum = 0;
        double squares = 0;
        JournalFigures& overall = read.Overall;
        while (query.next()) {
            JournalFigures figures;
            figures.MaterialRu = TextOfBytes(query.value(0));
            figures.MaterialEn = TextOfBytes(query.value(1));
            figures.Count = query.value(2).toLongLong();
            const double groupSum = query.value(3).toDouble();
            const double groupSquares = query.value(4).toDouble();
            figures.Minimum = query.value(5).toLongLong() / 10000.0;
            figures.Maximum = query.value(6).toLongLong() / 10000.0;
            figures.First = MeterClock(query.value(7).toLongLong());
            figures.Last = MeterClock(query.value(8).toLongLong());
            FinishFigures(figures, groupSum, groupSquares);
            sum += groupSum;
            squares += groupSquares;
            // overall.Count is still zero before the first group is added, so the first group sets
            // the minimum, maximum, first and last directly. Each GROUP BY row has at least one
            // measurement.
            overall.Minimum = overall.Count ? std::min(overall.Minimum, figures.Minimum) : figures.Minimum;
            overall.Maximum = overall.Count ? std::max(overall.Maximum, figures.Maximum) : figures.Maximum;
            overall.First = overall.Count ? std::min(overall.First, figures.First) : figures.First;
            overall.Last = overall.Count ? std::max(overall.Last, figures.Last) : figures.Last;
            overall.Count += figures.Count;
            read.Materials.push_back(std::move(figures));
        }
        // The overall deviation comes from the summed group sums, as if computed over all rows at
        // once.
        FinishFigures(overall, sum, squares);
        return read;
    });
    // Sorted in the client by the shown name, locale-aware, as the material stretches are.
    std::sort(statistics.Materials.begin(), statistics.Materials.end(),
              [](const JournalFigures& a, const JournalFigures& b) {
                  return QString::localeAwareCompare(ShownName(a.MaterialRu, a.MaterialEn),
                                                     ShownName(b.MaterialRu, b.MaterialEn)) < 0;
              });
    return statistics;
}

long long Journal::Count() const
{
    const JournalConnection& c = Open();
    return c.Read([&] {
        QSqlQuery query = c.Exec(QStringLiteral("SELECT count(*) FROM measurements"));
        return query.next() ? query.value(0).toLongLong() : 0LL;
    });
}

long long Journal::Count(const JournalFilter& filter) const
{
    const JournalConnection& c = Open();
    return c.Read([&] {
        // A text's measurements in two halves, each counted through an index.
        const bool text = filter.Text && !filter.Text->isEmpty();
        long long count = 0;
        for (const TextPart part : {text ? TextPart::Names : TextPart::Either, TextPart::NotesOnly}) {
            const Condition condition = ConditionOf(c, filter, part);
            // A condition that can match nothing makes the whole count 0, even after the first
            // pass.
            if (condition.none)
                return 0LL;
            QSqlQuery query = c.Prepare(QStringLiteral("SELECT count(*) FROM measurements m") + condition.sql);
            for (const QVariant& value : condition.values)
                query.addBindValue(value);
            c.Run(query);
            count += query.next() ? query.value(0).toLongLong() : 0;
            if (!text)
                break;
        }
        return count;
    });
}
