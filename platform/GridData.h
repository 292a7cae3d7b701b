#pragma once
// A grid of texts with the shape rules of a classic string grid: row and column
// counts, fixed (header) rows and columns, column widths, row heights and a
// selection rectangle. No widgets here, so sort, project file, clipboard text and
// report lines work on it without a QApplication; the table widget renders it.

#include <QString>
#include <vector>

struct GridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const GridRect&) const = default;
};

// Told when the grid changes so a view can refresh. Mutations can come by the
// hundred thousand, so a listener is expected to coalesce, not repaint per call.
class GridListener {
public:
    virtual ~GridListener() = default;
    virtual void GridCellsChanged() = 0;
    virtual void GridShapeChanged() = 0;
};

class GridData {
public:
    GridData(int colCount = 5, int rowCount = 5);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColCount() const { return colCount_; }
    int FixedRows() const { return fixedRows_; }
    int FixedCols() const { return fixedCols_; }

    // Shrinking drops the cut cells; a fixed count that is no longer smaller than
    // the new count drops to count - 1. Counts below 1 are raised to 1.
    void SetRowCount(int count);
    void SetColCount(int count);
    // Throws Exception when the count is negative or not smaller than the row
    // (column) count, as the toolkit's grid does.
    void SetFixedRows(int count);
    void SetFixedCols(int count);

    // Out-of-range cells read as the empty text; writes to them are ignored.
    const QString& Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // Swaps the rows' cells and their tags.
    void SwapRows(int a, int b);

    // A number each row may carry for its owner, -1 where none: the archive
    // table's rows carry the index of the measurement they show. It moves with
    // its row (SwapRows, so every sort) and stays out of the texts; rows a
    // count change adds carry none.
    int RowTag(int row) const;
    void SetRowTag(int row, int tag);
    void ClearRowTags();

    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);

    GridRect Selection() const { return selection_; }
    void SetSelection(const GridRect& rect);

    void SetListener(GridListener* listener) { listener_ = listener; }

private:
    void CellsChanged();
    void ShapeChanged();
    void ClampSelection();

    std::vector<std::vector<QString>> rows_;
    std::vector<int> rowTags_;
    int colCount_;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    GridRect selection_{1, 1, 1, 1};
    GridListener* listener_ = nullptr;
};

// The empty-archive test shared by sort, project save and export: the table is
// empty when the record-number cell of the first data row is empty.
bool ArchiveIsEmpty(const GridData& grid);
