/*
 * Turns a JournalFilter into the WHERE text over measurements m, with the values for its ? marks
 * appended in the same order as the parts that use them. A material, a sample or a text is first
 * resolved to ids by its own query, so building a condition already reads the database. The text
 * part goes through AddTextCondition, which can use ManyOf to decide whether to bypass the
 * material index.
 */
#include "journal/JournalFilters.h"

#include "journal/JournalConnection.h"
#include "journal/JournalMaterials.h"
#include "journal/JournalValues.h"

#include <QSqlQuery>
#include <QStringList>
#include <QTimeZone>

#include <cmath>
#include <optional>

namespace {

// Measurements of the named materials beyond which a list is read in its
// order and checked row by row rather than gathered through the material's
// index and sorted.
constexpr int kDenseText = 20000;

// Counts at most kDenseText measurements of the given materials, because the LIMIT inside the
// subquery stops the scan early. The answer is only whether that cap is reached: 25000 rows give
// 20000 and true, while 300 rows give false. The ids fill the marks in order, and the last mark
// takes the limit.
bool ManyOf(const JournalConnection& c, const QString& materials, const QVariantList& ids)
{
    QSqlQuery count = c.Prepare(
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM measurements WHERE material_id IN (%1) LIMIT ?) x")
            .arg(materials));
    for (const QVariant& id : ids)
        count.addBindValue(id);
    count.addBindValue(kDenseText);
    c.Run(count);
    return NextRow(count) && count.value(0).toLongLong() >= kDenseText;
}

// Makes one ? per bound value, separated by commas: 3 gives "?,?,?" and 0 gives an empty string.
QString Marks(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The materials whose names hold the text are looked up first (a few rows);
// the measurements are then found through the material's index and among
// the few that have notes, or, where the names take many, in the list's own
// order (kept from the indexes there).
void AddTextCondition(const JournalConnection& c, const QByteArray& text, TextPart part, QStringList& parts,
                      QVariantList& values)
{
    const JournalDialect& d = c.Dialect;
    QSqlQuery find = c.Prepare(QStringLiteral("SELECT id FROM materials WHERE %1 OR %2")
                                   .arg(d.Holds(QStringLiteral("name_ru")), d.Holds(QStringLiteral("name_en"))));
    find.addBindValue(text);
    find.addBindValue(text);
    c.Run(find);
    QVariantList materials;
    while (NextRow(find))
        materials << find.value(0).toLongLong();
    find.finish();
    const QString inNotes = QStringLiteral("m.id IN (SELECT measurement_id FROM measurement_notes WHERE %1)")
                                .arg(d.Holds(QStringLiteral("notes")));
    const QString named = Marks(materials.size());
    if (part == TextPart::Names) {
        // With no named material, 1 = 0 keeps the AND chain valid while matching nothing.
        parts << (materials.isEmpty() ? QStringLiteral("1 = 0") : QStringLiteral("m.material_id IN (%1)").arg(named));
        values << materials;
        return;
    }
    if (part == TextPart::NotesOnly) {
        if (!materials.isEmpty()) {
            // Measurements whose material the names already take are left out, so this half and
            // the Names half never count one measurement twice.
            parts << QStringLiteral("m.material_id NOT IN (%1)").arg(named);
            values << materials;
        }
        parts << inNotes;
        values << text;
        return;
    }
    if (materials.isEmpty()) {
        parts << inNotes;
    } else {
        // The index-bypassing form is chosen only where the dialect counts names first and the
        // materials reach kDenseText rows. Both sides of the OR are then wrapped by WithoutIndex.
        const bool dense = d.CountsNamesFirst() && ManyOf(c, named, materials);
        const auto keep = [&](const QString& column) { return dense ? d.WithoutIndex(column) : column; };
        parts << QStringLiteral("(%1 IN (%2) OR %3)").arg(keep(QStringLiteral("m.material_id")), named, keep(inNotes));
        values << materials;
    }
    values << text;
}

} // namespace

Condition ConditionOf(const JournalConnection& c, const JournalFilter& filter, TextPart textPart)
{
    Condition condition;
    QStringList parts;
    // MaterialPart picks MaterialsHolding over MaterialsNamed. No match sets none, since nothing
    // can match.
    if (filter.Material) {
        const QVariantList materials =
            filter.MaterialPart ? MaterialsHolding(c, *filter.Material) : MaterialsNamed(c, *filter.Material);
        condition.values << materials;
        if (materials.isEmpty())
            condition.none = true;
        parts << QStringLiteral("m.material_id IN (%1)").arg(Marks(materials.size()));
    }
    if (filter.Sample) {
        // The sample is looked up by its digest. An unknown sample sets none and binds no id.
        QSqlQuery find = c.Prepare(QStringLiteral("SELECT id FROM samples WHERE digest = ?"));
        find.addBindValue(DigestOf(*filter.Sample));
        c.Run(find);
        if (NextRow(find))
            condition.values << find.value(0).toLongLong();
        else
            condition.none = true;
        parts << QStringLiteral("m.id IN (SELECT measurement_id FROM sample_members WHERE sample_id = ?)");
    }
    if (filter.Text && !filter.Text->isEmpty())
        AddTextCondition(c, filter.Text->toUtf8(), textPart, parts, condition.values);
    if (!filter.Withdrawn)
        parts << QStringLiteral("NOT EXISTS (SELECT 1 FROM withdrawals x WHERE x.measurement_id = m.id)");
    if (!filter.Ids.empty()) {
        parts << c.Dialect.IdsIn(QStringLiteral("m.id"));
        condition.values << c.Dialect.IdsValue(filter.Ids);
    }
    // Days become UTC midnights. From is the first second of its day and To is exclusive at the
    // next midnight, so a To of day D keeps all of D.
    if (filter.From.isValid()) {
        parts << QStringLiteral("m.moment >= ?");
        condition.values << QDateTime(filter.From, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    }
    if (filter.To.isValid()) {
        parts << QStringLiteral("m.moment < ?");
        condition.values << QDateTime(filter.To.addDays(1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
    }
    // No value lies on either side of NaN.
    for (const std::optional<double>& bound : {filter.Min, filter.Max})
        if (bound && std::isnan(*bound))
            condition.none = true;
    // A NaN bound binds 0 in its place so the values still line up with the marks, and none
    // already rules the result out.
    if (filter.Min) {
        parts << QStringLiteral("m.value_key >= ?");
        condition.values << (std::isnan(*filter.Min) ? 0 : LowValueKey(*filter.Min));
    }
    if (filter.Max) {
        parts << QStringLiteral("m.value_key <= ?");
        condition.values << (std::isnan(*filter.Max) ? 0 : HighValueKey(*filter.Max));
    }
    if (!parts.isEmpty())
        condition.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return condition;
}
