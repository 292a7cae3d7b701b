/*
 * Reads the program's CSV back into the table's cells, accepting only text that begins with the
 * number header followed by ";" or ",". One character loop splits fields and lines, tracking
 * whether it is inside quotes. Each finished field loses the writer's apostrophe through
 * CsvCellText. The table is then sized to the first row's width and the row count and filled. The
 * four-argument overload reads the typed archive from that filled table.
 */
#include "output/csv/CsvReading.h"

#include "texts/MainTexts.h"

#include <QStringList>

#include <vector>

namespace {

// What CsvText guards: a text starting with one of these.
bool StartsFormula(QChar ch)
{
    return QStringLiteral("=+-@\t\r").contains(ch);
}

} // namespace

QString CsvCellText(const QString& field)
{
    // Only an apostrophe followed by a formula character is taken off: "'abc" stays as it is,
    // while "'=1" becomes "=1".
    if (field.size() >= 2 && field[0] == QLatin1Char('\'') && StartsFormula(field[1]))
        return field.mid(1);
    return field;
}

CsvReading ReadArchiveCsv(const QByteArray& bytes, GridData& table)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (!text.startsWith(kNumberHeader) || text.size() <= kNumberHeader.size())
        return CsvReading::NotArchive;
    // The header's first cell must be kNumberHeader alone; "№;Date" gives ';' here.
    const QChar separator = text[kNumberHeader.size()];
    if (separator != QLatin1Char(';') && separator != QLatin1Char(','))
        return CsvReading::NotArchive;
    std::vector<QStringList> rows(1);
    QString field;
    bool quoted = false;
    const auto endField = [&] {
        rows.back() << CsvCellText(field);
        field.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote, and i skips the second
            // one.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            continue;
        } else if (c == QLatin1Char('\n')) {
            endField();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    // A last line without a line end is still closed here; a trailing LF leaves an empty row,
    // which is popped.
    if (!field.isEmpty() || !rows.back().isEmpty())
        endField();
    if (rows.back().isEmpty())
        rows.pop_back();
    // The first row sets the width: shorter rows get empty cells from value(), and longer ones are
    // cut.
    const int columns = static_cast<int>(rows.front().size());
    table.SetColCount(columns);
    table.SetRowCount(static_cast<int>(rows.size()));
    table.ClearRowTags();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        for (int col = 0; col < columns; ++col)
            table.SetCell(col, row, rows[static_cast<std::size_t>(row)].value(col));
    return CsvReading::Read;
}

CsvReading ReadArchiveCsv(const QByteArray& bytes, const QString& fileName, GridData& table, Archive& archive)
{
    const CsvReading reading = ReadArchiveCsv(bytes, table);
    if (reading == CsvReading::Read)
        archive = ReadTableArchive(table, ArchiveSource::Csv, fileName);
    return reading;
}
