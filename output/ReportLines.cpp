/*
 * Lays out a grid as fixed-width text lines, one per row, the header row included. Each cell is
 * trimmed of blanks and control characters and then padded with spaces to its column's width.
 * Widths come from ReportColumnWidths, with kExtraColumnWidth for any column past its end.
 */
#include "ReportLines.h"

#include "Locale.h"
#include "MainTexts.h"

namespace {

bool IsBlankOrControl(QChar ch)
{
    // Every code unit up to U+0020 counts, so tabs, CR and LF are trimmed along with spaces.
    return ch.unicode() <= u' ';
}

QString ReportLine(const GridData& grid, int row, qsizetype expectedLength)
{
    QString line;
    line.reserve(expectedLength);
    for (int col = 0; col < grid.ColCount(); ++col) {
        const qsizetype fieldStart = line.size();
        line += TrimReportCell(grid.Cell(col, row));
        // The width is measured from the field's start, so an overlong cell is not cut and pushes
        // later columns right.
        const qsizetype fieldEnd = fieldStart + ReportColumnWidth(col);
        if (line.size() < fieldEnd)
            line.resize(fieldEnd, QLatin1Char(' '));
    }
    return line;
}

} // namespace

int ReportColumnWidth(int col)
{
    if (col >= 0 && col < static_cast<int>(ReportColumnWidths.size()))
        return ReportColumnWidths[static_cast<std::size_t>(col)];
    return kExtraColumnWidth;
}

QString TrimReportCell(const QString& cell)
{
    qsizetype first = 0;
    qsizetype last = cell.size();
    while (first < last && IsBlankOrControl(cell[first]))
        ++first;
    while (last > first && IsBlankOrControl(cell[last - 1]))
        --last;
    // Returns the string itself when nothing was trimmed.
    if (first == 0 && last == cell.size())
        return cell;
    return cell.mid(first, last - first);
}

QString ReportTitle(const QDateTime& when)
{
    return Tr(MainTexts.ArchiveTitle) + QLatin1Char(' ') + DateTimeToStr(when);
}

QStringList ReportLines(const GridData& grid)
{
    qsizetype expectedLength = 0;
    // The sum of widths is a line's length when no cell overflows; it is used only to reserve.
    for (int col = 0; col < grid.ColCount(); ++col)
        expectedLength += ReportColumnWidth(col);

    QStringList lines;
    lines.reserve(grid.RowCount());
    for (int row = 0; row < grid.RowCount(); ++row)
        lines.append(ReportLine(grid, row, expectedLength));
    return lines;
}
