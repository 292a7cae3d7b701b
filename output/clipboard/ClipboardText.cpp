#include "output/clipboard/ClipboardText.h"

#include "texts/MainTexts.h"

#include <algorithm>
#include <vector>

namespace {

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

int AlignmentTabs(qsizetype headerLength, qsizetype cellLength)
{
    if (headerLength > cellLength && headerLength >= kTabStop)
        return static_cast<int>(headerLength / kTabStop);
    return 0;
}

// Tabs after one field, its own separator included.
int TabsAfter(int row, qsizetype headerLength, const QString& cell)
{
    if (row == 0)
        return HeaderNeedsExtraTab(cell) ? 2 : 1;
    return 1 + AlignmentTabs(headerLength, cell.size());
}

// A table of 131 070 rows makes a long text: it is measured first and then
// written into one buffer of exactly that size. forEachPiece(take) calls
// take(text, tabs after it) for every piece in order.
template <typename ForEachPiece>
QString WriteText(ForEachPiece forEachPiece)
{
    qsizetype length = 0;
    forEachPiece([&length](const QString& piece, int tabs) { length += piece.size() + tabs; });
    QString text(length, Qt::Uninitialized);
    QChar* out = text.data();
    forEachPiece([&out](const QString& piece, int tabs) {
        out = std::copy_n(piece.constData(), piece.size(), out);
        out = std::fill_n(out, tabs, QLatin1Char('\t'));
    });
    return text;
}

// The last field of a line gives back its separating tab to the CR LF.
int TabsInLine(int tabs, bool lastField)
{
    return lastField ? tabs - 1 : tabs;
}

} // namespace

bool ClipboardTableIsEmpty(const GridData& grid)
{
    return grid.Cell(1, 1).isEmpty();
}

QString WholeTableText(const GridData& grid)
{
    std::vector<qsizetype> headerLengths;
    for (int col = 0; col < grid.ColCount(); ++col)
        headerLengths.push_back(grid.Cell(col, 0).size());
    const int lastCol = grid.ColCount() - 1;
    return WriteText([&](auto take) {
        for (int row = 0; row < grid.RowCount(); ++row) {
            for (int col = 0; col <= lastCol; ++col) {
                const QString& cell = grid.Cell(col, row);
                const int tabs = TabsAfter(row, headerLengths[static_cast<std::size_t>(col)], cell);
                take(cell, TabsInLine(tabs, col == lastCol));
            }
            take(kLineEnd, 0);
        }
    });
}

QString SelectionText(const GridData& grid, const GridRect& selection)
{
    return WriteText([&](auto take) {
        for (int row = selection.Top; row <= selection.Bottom; ++row) {
            for (int col = selection.Left; col <= selection.Right; ++col)
                take(grid.Cell(col, row), TabsInLine(1, col == selection.Right));
            take(kLineEnd, 0);
        }
    });
}
