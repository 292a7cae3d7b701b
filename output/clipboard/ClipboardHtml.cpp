/*
 * Builds the HTML table the clipboard carries beside the plain text: one td per cell, with each
 * cell's text escaped for display. A cell that CellTyping reads as a number also repeats its value
 * in the attributes that LibreOffice and Excel read. Table walks the given rectangle row by row.
 * WholeTableHtml gives it the whole grid, header row included, and SelectionHtml gives it the
 * caller's rectangle unchanged.
 */
#include "output/clipboard/ClipboardHtml.h"

#include "output/spreadsheet/CellTyping.h"

#include <QLocale>

namespace {

// LibreOffice reads a cell's value from sdval (with sdnum's number format),
// Excel from x:num; both show the cell's own text until then.
QString Cell(const CellTyping& typing, const QString& text)
{
    const TypedCell typed = typing.Type(text);
    const QString shown = text.toHtmlEscaped();
    if (typed.kind != TypedCell::Kind::Number)
        return QStringLiteral("<td>%1</td>").arg(shown);
    // Shortest form that reads back to the same double, always with a point whatever the desktop
    // uses, e.g. 0.0412 stays 0.0412.
    const QString value = QString::number(typed.value, 'g', QLocale::FloatingPointShortest);
    return QStringLiteral("<td x:num=\"%1\" sdval=\"%1\" sdnum=\"1033;0;%2\">%3</td>")
        .arg(value, typed.numberFormat.toHtmlEscaped(), shown);
}

QString Table(const GridData& grid, const GridRect& cells)
{
    const CellTyping typing;
    QString html = QStringLiteral("<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
                                  "<head><meta charset=\"utf-8\"></head><body><table>\n");
    // Both bounds are inclusive, so a rectangle with Bottom below Top yields a table with no rows.
    for (int row = cells.Top; row <= cells.Bottom; ++row) {
        html += QStringLiteral("<tr>");
        for (int col = cells.Left; col <= cells.Right; ++col)
            html += Cell(typing, grid.Cell(col, row));
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table></body></html>\n");
}

} // namespace

QString WholeTableHtml(const GridData& grid)
{
    // Row 0, the header, is part of this rectangle, unlike a selection of records.
    return Table(grid, GridRect{0, 0, grid.ColCount() - 1, grid.RowCount() - 1});
}

QString SelectionHtml(const GridData& grid, const GridRect& selection)
{
    return Table(grid, selection);
}
