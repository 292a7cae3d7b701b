/*
 * Builds the grid's tab-separated text for the clipboard: the whole table, with a header line and
 * padding tabs that line columns up in a text view, or a rectangular selection without padding.
 * Row 0 holds the headers, and data rows start at 1. Every line loses its trailing tab and ends
 * with CR LF.
 */
#include "ClipboardText.h"

#include "MainTexts.h"

namespace {

const QString kTab = QStringLiteral("\t");
const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kTabStop = 8;

// The headers whose own cell needs a second tab to reach the next column in a
// text view. Compared with the current language's texts, so a language switch
// that re-titled the table keeps the header line aligned.
bool HeaderNeedsExtraTab(const QString& header)
{
    return header == Tr(MainTexts.DateHeader) || header == Tr(MainTexts.TimeHeader) ||
           header == Tr(MainTexts.RangeHeader);
}

int AlignmentTabs(const QString& header, const QString& cell)
{
    const qsizetype headerLength = header.size();
    // E.g. a 10-character header over a 4-character cell adds 10 / 8 = 1 tab; headers shorter than
    // 8 never add any, since one tab already passes them.
    if (headerLength > cell.size() && headerLength >= kTabStop)
        return static_cast<int>(headerLength / kTabStop);
    return 0;
}

void EndLine(QString& text)
{
    if (text.endsWith(kTab))
        text.chop(1); // the tab after the line's last field
    text += kLineEnd;
}

void AppendHeaderLine(const GridData& grid, QString& text)
{
    for (int col = 0; col < grid.ColCount(); ++col) {
        const QString& header = grid.Cell(col, 0);
        text += header;
        text += kTab;
        if (HeaderNeedsExtraTab(header))
            text += kTab;
    }
    EndLine(text);
}

void AppendRecordLine(const GridData& grid, int row, QString& text)
{
    for (int col = 0; col < grid.ColCount(); ++col) {
        const QString& cell = grid.Cell(col, row);
        text += cell;
        text += kTab;
        for (int tab = AlignmentTabs(grid.Cell(col, 0), cell); tab > 0; --tab)
            text += kTab;
    }
    EndLine(text);
}

qsizetype EstimatedLength(const GridData& grid, int rows)
{
    qsizetype perRow = 2;
    for (int col = 0; col < grid.ColCount(); ++col)
        perRow += grid.Cell(col, grid.RowCount() > 1 ? 1 : 0).size() + 3;
    return perRow * rows;
}

} // namespace

bool ClipboardTableIsEmpty(const GridData& grid)
{
    // Only column 1 of the first data row is looked at, so a table whose other cells hold text
    // still counts as empty when this cell is empty.
    return grid.Cell(1, 1).isEmpty();
}

QString WholeTableText(const GridData& grid)
{
    QString text;
    text.reserve(EstimatedLength(grid, grid.RowCount()));
    AppendHeaderLine(grid, text);
    for (int row = 1; row < grid.RowCount(); ++row)
        AppendRecordLine(grid, row, text);
    return text;
}

QString SelectionText(const GridData& grid, const GridRect& selection)
{
    QString text;
    // The bounds are inclusive, and header padding is not applied here.
    for (int row = selection.Top; row <= selection.Bottom; ++row) {
        for (int col = selection.Left; col <= selection.Right; ++col) {
            text += grid.Cell(col, row);
            text += kTab;
        }
        EndLine(text);
    }
    return text;
}
