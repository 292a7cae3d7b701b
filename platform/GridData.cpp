/*
 * Keeps the cell texts row by row, every row colCount_ wide, beside vectors of row tags, row
 * heights and column widths that always match the row and column counts. Each count change resizes
 * them together, lowers a fixed count that would leave no scrolling row or column, clamps the
 * selection and then tells the listener. Reads outside the grid return the empty text, and writes
 * outside it are dropped.
 */
#include "platform/GridData.h"

#include "platform/Exceptions.h"

#include <algorithm>

namespace {
// Cell returns a reference, so out-of-range reads need an object that outlives the call.
const QString kEmpty;
}

// Counts below 1 become 1, every row starts with tag -1, and every size starts at the default.
GridData::GridData(int colCount, int rowCount)
    : rows_(std::max(rowCount, 1), std::vector<QString>(std::max(colCount, 1))), rowTags_(rows_.size(), -1),
      colCount_(std::max(colCount, 1))
{
    colWidths_.assign(colCount_, defaultColWidth_);
    rowHeights_.assign(rows_.size(), defaultRowHeight_);
}

void GridData::SetRowCount(int count)
{
    count = std::max(count, 1);
    if (count == RowCount())
        return;
    rows_.resize(count, std::vector<QString>(colCount_));
    rowTags_.resize(count, -1);
    rowHeights_.resize(count, defaultRowHeight_);
    // Shrinking to one row when there was one fixed row leaves 0 fixed rows.
    if (fixedRows_ >= count)
        fixedRows_ = count - 1;
    // The selection is clamped before the listener hears of the change, so a view never reads it
    // out of range.
    ClampSelection();
    ShapeChanged();
}

void GridData::SetColCount(int count)
{
    count = std::max(count, 1);
    if (count == colCount_)
        return;
    colCount_ = count;
    for (auto& row : rows_)
        row.resize(count);
    colWidths_.resize(count, defaultColWidth_);
    if (fixedCols_ >= count)
        fixedCols_ = count - 1;
    ClampSelection();
    ShapeChanged();
}

void GridData::SetFixedRows(int count)
{
    if (count < 0 || count >= RowCount())
        throw Exception(QStringLiteral("Fixed row count must be less than row count"));
    fixedRows_ = count;
    ClampSelection();
    ShapeChanged();
}

void GridData::SetFixedCols(int count)
{
    if (count < 0 || count >= colCount_)
        throw Exception(QStringLiteral("Fixed column count must be less than column count"));
    fixedCols_ = count;
    ClampSelection();
    ShapeChanged();
}

const QString& GridData::Cell(int col, int row) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= colCount_)
        return kEmpty;
    return rows_[row][col];
}

void GridData::SetCell(int col, int row, const QString& text)
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= colCount_)
        return;
    rows_[row][col] = text;
    CellsChanged();
}

void GridData::SwapRows(int a, int b)
{
    // Equal or out-of-range indices are ignored. Swapping the inner vectors moves no strings.
    if (a == b || a < 0 || b < 0 || a >= RowCount() || b >= RowCount())
        return;
    rows_[a].swap(rows_[b]);
    std::swap(rowTags_[a], rowTags_[b]);
    CellsChanged();
}

int GridData::RowTag(int row) const
{
    return row >= 0 && row < RowCount() ? rowTags_[row] : -1;
}

void GridData::SetRowTag(int row, int tag)
{
    if (row >= 0 && row < RowCount())
        rowTags_[row] = tag;
}

void GridData::ClearRowTags()
{
    // Changing tags sends no notification.
    std::fill(rowTags_.begin(), rowTags_.end(), -1);
}

void GridData::SetDefaultColWidth(int width)
{
    defaultColWidth_ = width;
    // Every column width is reset, not only those still at the old default.
    colWidths_.assign(colCount_, width);
    ShapeChanged();
}

void GridData::SetDefaultRowHeight(int height)
{
    defaultRowHeight_ = height;
    rowHeights_.assign(rows_.size(), height);
    ShapeChanged();
}

int GridData::ColWidth(int col) const
{
    return col >= 0 && col < colCount_ ? colWidths_[col] : defaultColWidth_;
}

int GridData::RowHeight(int row) const
{
    return row >= 0 && row < RowCount() ? rowHeights_[row] : defaultRowHeight_;
}

void GridData::SetColWidth(int col, int width)
{
    if (col < 0 || col >= colCount_)
        return;
    colWidths_[col] = width;
    ShapeChanged();
}

void GridData::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= RowCount())
        return;
    rowHeights_[row] = height;
    ShapeChanged();
}

void GridData::SetSelection(const GridRect& rect)
{
    selection_ = rect;
    ClampSelection();
}

void GridData::ClampSelection()
{
    auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); };
    // Example: with 5 columns, 1 fixed column and a selection of Left 0, Right 9, the result is
    // Left 1, Right 4. A Right below Left is raised to Left, and rows follow the same rule.
    const int firstCol = std::min(fixedCols_, colCount_ - 1);
    const int firstRow = std::min(fixedRows_, RowCount() - 1);
    selection_.Left = clamp(selection_.Left, firstCol, colCount_ - 1);
    selection_.Right = clamp(selection_.Right, selection_.Left, colCount_ - 1);
    selection_.Top = clamp(selection_.Top, firstRow, RowCount() - 1);
    selection_.Bottom = clamp(selection_.Bottom, selection_.Top, RowCount() - 1);
}

void GridData::CellsChanged()
{
    if (listener_)
        listener_->GridCellsChanged();
}

void GridData::ShapeChanged()
{
    if (listener_)
        listener_->GridShapeChanged();
}

bool ArchiveIsEmpty(const GridData& grid)
{
    // With a single row this cell is out of range and reads empty, so such a grid counts as empty.
    return grid.Cell(0, 1).isEmpty();
}
