/*
 * Turns archive statistics into the texts that the table, the clipboard, the printed report and
 * the status line share. MaterialStatisticsHeaders and MaterialStatisticsCells give ten matching
 * columns. MaterialStatisticsRows stacks one row per material and, when there is more than one
 * material, adds the overall row under its own label. The clipboard text and the report both build
 * on those rows. LeftOutNotes and StatisticsNotes turn the overall figures' row counts into
 * sentences, naming record numbers through ListedRecords.
 */
#include "output/statistics/StatisticsText.h"

#include "platform/Locale.h"
#include "texts/StatisticsTexts.h"

#include <cmath>

namespace {

// The table's own precision for values, and one decimal for a percentage.
constexpr int kValueDecimals = 4;
constexpr int kPercentDecimals = 1;
// At most ten record numbers are named in a note; ListedRecords adds an ellipsis past that.
constexpr int kListedRecordCount = 10;

const QString kLineEnd = QStringLiteral("\r\n");

// Infinite values and NaN become the dash, and finite ones are formatted with the given number of
// decimals.
QString Figure(double value, int decimals)
{
    // A spread beyond the largest double has no figure to show either.
    return std::isfinite(value) ? FormatFixed(value, decimals) : kNoFigureText;
}

QString DateOf(const QDateTime& moment)
{
    // An invalid moment shows as the dash rather than as a date.
    return moment.isValid() ? FormatShortDate(moment.date()) : kNoFigureText;
}

QString NoteWithRecords(const TextPair& note, int rows, const QStringList& records)
{
    // With no record numbers the second placeholder gets an empty text, so the note still fills
    // both the row count and the list.
    const QString listed =
        records.isEmpty() ? QString() : Tr(StatisticsTexts.RecordNumbers).arg(ListedRecords(records));
    return Tr(note).arg(rows).arg(listed);
}

} // namespace

QStringList MaterialStatisticsHeaders()
{
    const TStatisticsTexts& t = StatisticsTexts;
    return {Tr(t.MaterialHeader),  Tr(t.CountHeader),     Tr(t.MeanHeader),    Tr(t.DeviationHeader),
            Tr(t.VariationHeader), Tr(t.MinimumHeader),   Tr(t.MaximumHeader), Tr(t.FirstDateHeader),
            Tr(t.LastDateHeader),  Tr(t.NotANumberHeader)};
}

QString MaterialLabel(const QString& material, int materialIndex)
{
    // A negative index means the name is shown bare, and a non-negative index is shown one higher:
    // index 2 appears as number 3.
    if (materialIndex < 0)
        return material;
    return Tr(StatisticsTexts.NumberedMaterial).arg(material, QString::number(materialIndex + 1));
}

QStringList MaterialStatisticsCells(const MaterialStatistics& statistics)
{
    const ValueFigures& values = statistics.Values;
    return {MaterialLabel(statistics.Material, statistics.MaterialIndex),
            QString::number(values.Count),
            Figure(values.Mean, kValueDecimals),
            Figure(statistics.StandardDeviation, kValueDecimals),
            Figure(statistics.VariationPercent, kPercentDecimals),
            Figure(values.Minimum, kValueDecimals),
            Figure(values.Maximum, kValueDecimals),
            DateOf(statistics.First),
            DateOf(statistics.Last),
            QString::number(values.NotANumberRows)};
}

std::vector<QStringList> MaterialStatisticsRows(const ArchiveStatistics& statistics)
{
    std::vector<QStringList> rows;
    for (const MaterialStatistics& material : statistics.Materials)
        rows.push_back(MaterialStatisticsCells(material));
    // With a single material the overall row would repeat that material's row, so it is added only
    // when there are two or more materials.
    if (statistics.Materials.size() > 1) {
        QStringList overall = MaterialStatisticsCells(statistics.Overall);
        // Only the first cell changes: the overall row's label replaces the material name.
        overall[0] = Tr(StatisticsTexts.AllMaterials);
        rows.push_back(overall);
    }
    return rows;
}

QString MaterialStatisticsClipboardText(const ArchiveStatistics& statistics)
{
    QString text = MaterialStatisticsHeaders().join(QLatin1Char('\t')) + kLineEnd;
    for (const QStringList& row : MaterialStatisticsRows(statistics))
        text += row.join(QLatin1Char('\t')) + kLineEnd;
    return text;
}

QStringList LeftOutNotes(const ArchiveStatistics& statistics)
{
    const MaterialStatistics& overall = statistics.Overall;
    const ValueFigures& values = overall.Values;
    // When all three counts are zero the table has no rows at all, and this single note replaces
    // the others.
    if (values.Count + values.NotANumberRows + values.UnreadableRows == 0)
        return {Tr(StatisticsTexts.EmptyTable)};
    QStringList notes;
    if (values.NotANumberRows > 0)
        notes << NoteWithRecords(StatisticsTexts.NotANumberNote, values.NotANumberRows, overall.NotANumberRecords);
    if (values.UnreadableRows > 0)
        notes << NoteWithRecords(StatisticsTexts.UnreadableNote, values.UnreadableRows, overall.UnreadableRecords);
    return notes;
}

QStringList StatisticsNotes(const ArchiveStatistics& statistics)
{
    QStringList notes = LeftOutNotes(statistics);
    // The note on how the spread is taken is added only when at least one value was counted.
    if (statistics.Overall.Values.Count > 0)
        notes << Tr(StatisticsTexts.DeviationNote);
    return notes;
}

QString StatusLineText(const ValueFigures& figures, bool selected)
{
    QString text;
    // A count of zero skips mean, minimum and maximum and picks the no-measurement text for the
    // selection or the whole table.
    if (figures.Count == 0)
        text = Tr(selected ? StatisticsTexts.SelectionNoMeasurement : StatisticsTexts.WholeTableNoMeasurement);
    else
        text = Tr(selected ? StatisticsTexts.SelectionSummary : StatisticsTexts.WholeTableSummary)
                   .arg(figures.Count)
                   .arg(FormatFixed(figures.Mean, kValueDecimals), FormatFixed(figures.Minimum, kValueDecimals),
                        FormatFixed(figures.Maximum, kValueDecimals));
    // The NAN and unreadable counts are appended in either case, each after a semicolon.
    if (figures.NotANumberRows > 0)
        text += QStringLiteral("; ") + Tr(StatisticsTexts.NotANumberCount).arg(figures.NotANumberRows);
    if (figures.UnreadableRows > 0)
        text += QStringLiteral("; ") + Tr(StatisticsTexts.UnreadableCount).arg(figures.UnreadableRows);
    return text;
}

QString ListedRecords(const QStringList& records)
{
    // mid clamps at the list's end, so fewer than ten records are all listed. With 12 records, the
    // first ten are joined and ", …" follows.
    QString listed = records.mid(0, kListedRecordCount).join(QStringLiteral(", "));
    if (records.size() > kListedRecordCount)
        listed += QStringLiteral(", …");
    return listed;
}
