#pragma once
// The string grid widget: a table view over a GridData it owns. No widget or
// item object exists per cell, so a table of 131 070 rows costs its strings and
// the views' section sizes only.
//
// Fixed rows and columns are shown by three frozen views laid over the places
// where a table view keeps its headers (top rows, left columns, their corner);
// they follow the main view's scrolling, so the fixed cells stay in view whatever
// their count. The main view hides the fixed rows and columns and shows only the
// scrollable cells.

#include "platform/GridData.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTableView>

#include <functional>
#include <utility>
#include <vector>

class QLineEdit;
class QKeyEvent;

// The character a key types into a cell, or none: Escape and the control
// keys that edit or move (Ctrl+A, Ctrl+C, Ctrl+Z...) type nothing; Backspace,
// Tab and Enter are 8, 9 and 13; every paste key (Ctrl+V, Shift+Insert) is
// Ctrl+V's character 22, so a check of typed characters also sees a paste.
QChar TypedCharacter(const QKeyEvent& event);

// A cell shows at most this many characters; the rest is cut and marked
// with an ellipsis. The cell keeps its whole text for editing, saving, copying
// and export: only the view is spared a text it cannot lay out.
inline constexpr qsizetype kMostCharactersShown = 1000;
QString ShownCellText(const QString& text);

// The item model of one GridData. Change notices of the grid data are gathered
// and handed on once per turn of the event loop: any number of cell changes
// become one dataChanged, a change of row or column count one reset. Counts seen
// by the views change only inside that reset.
class GridDataModel : public QAbstractTableModel, public GridListener {
    Q_OBJECT
public:
    GridDataModel(GridData& data, QObject* parent = nullptr);
    ~GridDataModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The views' own headers paint nothing: the fixed cells are the headers. A
    // screen reader asks the header data (for the accessibility role, else the
    // display role) and gets a column's fixed-row texts (a row's fixed-column
    // texts) instead of its number.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void SetEditable(bool editable) { editable_ = editable; }
    bool HasPendingChanges() const { return cellsPending_ || shapePending_; }
    // Hands on what is pending now instead of at the next turn of the loop.
    void Flush();

    void GridCellsChanged() override;
    void GridShapeChanged() override;

signals:
    // After a reset (counts changed) or a shape change that kept the counts.
    void ShapeApplied(bool wasReset);

private:
    void ScheduleFlush();

    GridData& grid_;
    int rows_;
    int cols_;
    int defaultColWidth_;
    int defaultRowHeight_;
    bool editable_ = false;
    bool cellsPending_ = false;
    bool shapePending_ = false;
    bool flushScheduled_ = false;
};

class FixedAreaHeader;
class GridEditDelegate;

// TStringGrid — the toolkit's string grid: a view over grid data.
class TStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    GridData& Data() { return data_; }
    const GridData& Data() const { return data_; }
    GridDataModel* Model() const { return model_; }
    // Applies pending data changes to the views now.
    void FlushChanges();

    void SetGridLines(bool on);
    void SetRangeSelect(bool on);
    void SetColSizing(bool on) { colSizing_ = on; }
    void SetRowSizing(bool on) { rowSizing_ = on; }
    void SetEditing(bool on);
    bool Editing() const { return editing_; }
    // Tab moves from cell to cell; otherwise Tab leaves the grid for the next
    // control and Ctrl+Tab (Ctrl+Shift+Tab) moves from cell to cell.
    void SetTabMovesCell(bool on);
    // Enter opens the in-place editor on the current cell and, in the editor,
    // stores the text and closes it. Off: Enter is left to the view.
    void SetEnterTogglesEditor(bool on) { enterTogglesEditor_ = on; }

    int Col() const;
    int Row() const;
    void SetCurrentCell(int col, int row);
    // Selects the rectangle (kept off the fixed cells, as the grid data keeps
    // its selection), makes its top left cell the current one and scrolls it
    // into view.
    void SelectCells(const GridRect& rect);

    // The header's sort mark on the column last sorted (-1: none), drawn in
    // the top fixed row as the desktop's headers draw theirs.
    void SetSortIndicator(int col, Qt::SortOrder order);
    int SortIndicatorColumn() const { return sortColumn_; }
    Qt::SortOrder SortIndicatorOrder() const { return sortOrder_; }

    // Widens the column to its longest text, never narrower than it is laid out.
    void FitColumnToTexts(int col);

    // Cell under the point given in this widget's coordinates; each of col and
    // row is -1 where the point is beyond the cells in that direction.
    void MouseToCell(int x, int y, int& col, int& row) const;
    // Where cell (col, row) is shown now, in this widget's coordinates; empty
    // when it is not shown.
    QRect CellRect(int col, int row) const;

    // The open in-place editor, or null. Escape in it gives the cell back the
    // text it had when the editor opened and closes the editor.
    QLineEdit* InplaceEditor() const;

    // True while OnMouseUp runs for the release that ended a drag of a border
    // which changed a column width or row height.
    bool SizingEnded() const { return sizingEnded_; }

    // Hooks of the owning window. All coordinates are this widget's.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    std::function<void(int key, Qt::KeyboardModifiers)> OnKeyDown;
    // Every typed character, in the grid or its editor; setting it to QChar()
    // discards it. Backspace, Tab and Enter come as 8, 9 and 13, and every
    // paste key as Ctrl+V's character 22. Keys that type nothing (Escape,
    // Ctrl+A, Ctrl+C, arrows...) are not characters and do not come here.
    std::function<void(QChar& key)> OnKeyPress;
    // After each change of the editor's text, with the text already in the cell.
    // It may change the cell; the editor then shows the cell's text.
    std::function<void(int col, int row, const QString& text)> OnSetEditText;

    // The frozen views, for tests that look at what is shown.
    QTableView* FixedTopView() const { return top_; }
    QTableView* FixedLeftView() const { return left_; }
    QTableView* FixedCornerView() const { return corner_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateGeometries() override;

private:
    friend class GridEditDelegate;

    struct BorderDrag {
        bool active = false;
        bool column = true;
        int index = -1;
        int startPos = 0;
        int startSize = 0;
        bool resized = false;
    };

    // What a key typed: original is its character (none for a key that types
    // nothing), typed what the OnKeyPress hook made of it.
    struct TypedKey {
        QChar original;
        QChar typed;
        bool Discarded() const { return !original.isNull() && typed.isNull(); }
        bool Replaced() const { return !typed.isNull() && typed != original; }
    };

    QTableView* CreateFixedView();
    void ApplyShape(bool wasReset);
    void ApplyColWidths();
    void ApplyRowHeights(bool wasReset);
    void ApplyHiddenSections();
    void ApplyFixedExtents();
    void ApplySelectionFromData();
    void MirrorSelection();
    std::vector<QTableView*> AllViews() const;

    TypedKey FilterTypedCharacter(QKeyEvent* event);
    bool MoveCellWithCtrlTab(QKeyEvent* event);
    bool EditorKeyPress(QLineEdit* editor, QKeyEvent* event);
    void CancelEdit(QLineEdit* editor);
    void EditorTextChanged(QLineEdit* editor, const QModelIndex& index, const QString& text);

    bool FixedViewMouseEvent(QTableView* view, QEvent* event);
    int BorderAt(QTableView* view, bool column, int pos) const;
    void StartBorderDrag(QTableView* view, const QPoint& viewportPos);
    void ContinueBorderDrag(const QPoint& globalPos);
    void FireMouseUp(QWidget* from, const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    GridData data_;
    GridDataModel* model_ = nullptr;
    FixedAreaHeader* topHeader_ = nullptr;
    FixedAreaHeader* leftHeader_ = nullptr;
    QTableView* top_ = nullptr;
    QTableView* left_ = nullptr;
    QTableView* corner_ = nullptr;
    GridEditDelegate* editDelegate_ = nullptr;

    std::vector<int> appliedRowHeights_;
    int appliedFixedRows_ = 0;
    int appliedFixedCols_ = 0;
    bool colSizing_ = false;
    bool rowSizing_ = false;
    bool editing_ = false;
    bool enterTogglesEditor_ = true;
    bool forwardingKey_ = false;
    bool applyingSelection_ = false;
    bool syncingEditor_ = false;
    bool sizingEnded_ = false;
    // The cell's text when the in-place editor opened, for Escape.
    QString textBeforeEdit_;
    QPersistentModelIndex editedCell_;
    // Hooks being run: a hook may show a message box, whose event loop takes
    // the focus from the editor; the editor stays open through it.
    int hooksRunning_ = 0;
    template <class Hook, class... Args>
    void RunHook(const Hook& hook, Args&&... args)
    {
        ++hooksRunning_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{hooksRunning_};
        hook(std::forward<Args>(args)...);
    }
    BorderDrag drag_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
