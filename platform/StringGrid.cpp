/*
 * A spreadsheet-like string grid on QTableView. GridDataModel adapts a GridData store to Qt's
 * model interface and gathers the store's change notices into one queued Flush per event-loop
 * turn. TStringGrid shows the scrolling cells and lays three frozen QTableViews over its header
 * areas, one each for the fixed rows, the fixed columns and their corner. After each shape change,
 * sizes, hidden fixed sections and the selection are copied from the data into the views, and
 * selection changes flow back into the data. In-place edits are written into the data on each
 * keystroke, and keys pass the OnKeyDown and OnKeyPress hooks before the view or editor acts on
 * them.
 */
#include "platform/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------
// GridDataModel

GridDataModel::GridDataModel(GridData& data, QObject* parent)
    : QAbstractTableModel(parent), grid_(data), rows_(data.RowCount()), cols_(data.ColCount()),
      defaultColWidth_(data.DefaultColWidth()), defaultRowHeight_(data.DefaultRowHeight())
{
    // The model registers as the data's listener so it receives GridCellsChanged and
    // GridShapeChanged. The destructor clears the registration so the data stops pointing at a
    // destroyed model.
    grid_.SetListener(this);
}

GridDataModel::~GridDataModel()
{
    grid_.SetListener(nullptr);
}

int GridDataModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows. rows_ and cols_ are cached copies that
    // change only inside a reset in Flush, so the counts reported always match what the views were
    // last told.
    return parent.isValid() ? 0 : rows_;
}

int GridDataModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cols_;
}

// Display text for a cell: anything longer than kMostCharactersShown is cut and ends in an
// ellipsis character. EditRole still returns the full text.
QString ShownCellText(const QString& text)
{
    if (text.size() <= kMostCharactersShown)
        return text;
    // Never cut a surrogate pair in two.
    qsizetype keep = kMostCharactersShown;
    // With a limit of N, when unit N is a high surrogate only N-1 units are kept, so no lone half
    // of a pair is shown before the ellipsis.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}

QVariant GridDataModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // GridData::Cell takes the column first, the reverse of Qt's row/column order.
    const QString& text = grid_.Cell(index.column(), index.row());
    return role == Qt::DisplayRole ? ShownCellText(text) : text;
}

// The header text is the non-blank cells of that column's fixed rows (or that row's fixed
// columns), each simplified and joined with spaces. For example, fixed cells "Name" and "  first
// line" give "Name first line". With no such cells, Qt's default numbering is used.
QVariant GridDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::AccessibleTextRole && role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const bool column = orientation == Qt::Horizontal;
    if (section < 0 || section >= (column ? cols_ : rows_))
        return QVariant();
    QStringList texts;
    const int fixed = column ? grid_.FixedRows() : grid_.FixedCols();
    for (int k = 0; k < fixed; ++k) {
        const QString& text = column ? grid_.Cell(section, k) : grid_.Cell(k, section);
        if (!text.trimmed().isEmpty())
            texts << text.simplified();
    }
    if (texts.isEmpty())
        return QAbstractTableModel::headerData(section, orientation, role);
    return texts.join(QLatin1Char(' '));
}

bool GridDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // SetCell is called only when the text differs. A commit of text the editor has already stored
    // therefore writes nothing, yet still reports success.
    if (grid_.Cell(index.column(), index.row()) != text)
        grid_.SetCell(index.column(), index.row(), text);
    return true;
}

Qt::ItemFlags GridDataModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Cells in fixed rows or fixed columns never become editable. The rest are editable only while
    // editable_ is set, which SetEditing passes through SetEditable.
    const bool fixed = index.row() < grid_.FixedRows() || index.column() < grid_.FixedCols();
    if (editable_ && !fixed)
        result |= Qt::ItemIsEditable;
    return result;
}

void GridDataModel::GridCellsChanged()
{
    // Notices only set flags, so many changes made in one turn of the event loop end in a single
    // Flush.
    cellsPending_ = true;
    ScheduleFlush();
}

void GridDataModel::GridShapeChanged()
{
    shapePending_ = true;
    ScheduleFlush();
}

void GridDataModel::ScheduleFlush()
{
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    // At most one queued call is outstanding. The lambda clears the flag before flushing, so
    // changes made during Flush schedule a new call. Because the call is queued to this, Qt drops
    // it if the model is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushScheduled_ = false;
            Flush();
        },
        Qt::QueuedConnection);
}

// Flush is also called directly through FlushChanges to update the views at once. The flags are
// cleared first, so a queued call that arrives afterwards finds nothing to do.
void GridDataModel::Flush()
{
    const bool shape = shapePending_;
    const bool cells = cellsPending_;
    shapePending_ = cellsPending_ = false;
    if (shape) {
        // A new default size re-sizes every section of a view, which is as much
        // work as a reset and leaves the views in a less certain state.
        const bool reset = rows_ != grid_.RowCount() || cols_ != grid_.ColCount() ||
                           defaultColWidth_ != grid_.DefaultColWidth() || defaultRowHeight_ != grid_.DefaultRowHeight();
        // A change in the counts or in a default size resets the model. ShapeApplied(true) then
        // makes the grid reapply every size and the selection. The reset already refreshes every
        // cell, so nothing more is emitted.
        if (reset) {
            beginResetModel();
            rows_ = grid_.RowCount();
            cols_ = grid_.ColCount();
            defaultColWidth_ = grid_.DefaultColWidth();
            defaultRowHeight_ = grid_.DefaultRowHeight();
            endResetModel();
            emit ShapeApplied(true);
            return;
        }
        // The counts and defaults are unchanged: only single widths, heights or fixed counts can
        // differ. These are applied without a reset, and every cell is repainted below.
        emit ShapeApplied(false);
    }
    // Skipped for a table with no cells, where index(0, 0) would be invalid.
    if ((cells || shape) && rows_ > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1), {Qt::DisplayRole, Qt::EditRole});
}

// ---------------------------------------------------------------------------
// Helpers of the widget

// Stands where a table view keeps its header: its size hint gives the view the
// room of the fixed rows (columns); a frozen view lies over it.
class FixedAreaHeader : public QHeaderView {
public:
    // Sections cannot be resized by the user or highlighted. The grid sizes everything itself.
    FixedAreaHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent)
    {
        setMinimumSectionSize(0);
        setSectionResizeMode(QHeaderView::Fixed);
        setHighlightSections(false);
    }
    void SetExtent(int extent)
    {
        extent_ = extent;
        updateGeometry();
    }
    // One extent serves both orientations: a horizontal header uses it as its height, a vertical
    // one as its width. ApplyFixedExtents sets it to the total fixed row height or fixed column
    // width.
    QSize sizeHint() const override { return QSize(extent_, extent_); }

protected:
    // Draws nothing, since a frozen view covers the header.
    void paintEvent(QPaintEvent*) override {}

private:
    int extent_ = 0;
};

// Fixed cells look like the sections of a header.
class FixedCellDelegate : public QStyledItemDelegate {
public:
    FixedCellDelegate(const TStringGrid* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    // Paints each fixed cell as a raised, enabled header section showing the cell's display text,
    // left-aligned and vertically centred.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionHeader header;
        header.rect = option.rect;
        header.palette = option.palette;
        header.fontMetrics = option.fontMetrics;
        header.direction = option.direction;
        header.state = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
        header.orientation = Qt::Horizontal;
        header.position = QStyleOptionHeader::Middle;
        header.text = index.data(Qt::DisplayRole).toString();
        header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        header.sortIndicator = SortMark(index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // drawControl may change the painter's pen, brush or clip. Restoring the painter keeps the
        // next cell's painting unaffected.
        painter->save();
        style->drawControl(QStyle::CE_Header, &header, painter, widget);
        painter->restore();
    }

private:
    // As QHeaderView marks it: an ascending sort is the style's SortDown.
    QStyleOptionHeader::SortIndicator SortMark(const QModelIndex& index) const
    {
        // Only row 0 of the sort column carries the mark.
        if (index.row() != 0 || index.column() != grid_->SortIndicatorColumn())
            return QStyleOptionHeader::None;
        return grid_->SortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                 : QStyleOptionHeader::SortUp;
    }

    const TStringGrid* grid_;
};

// The in-place editor: a line edit whose every change goes straight into the
// cell, and whose keys pass the grid's key hooks first.
class GridEditDelegate : public QStyledItemDelegate {
public:
    explicit GridEditDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The cell's text is saved before the editor exists, so CancelEdit can restore it when Escape
    // is pressed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        grid_->textBeforeEdit_ = index.data(Qt::EditRole).toString();
        grid_->editedCell_ = index;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // A persistent index keeps pointing at the same cell if rows move while the editor is
        // open. The editor as the connection's context ends the connection when the editor is
        // deleted.
        const QPersistentModelIndex cell(index);
        TStringGrid* grid = grid_;
        QObject::connect(editor, &QLineEdit::textChanged, editor,
                         [grid, editor, cell](const QString& text) { grid->EditorTextChanged(editor, cell, text); });
        return editor;
    }

    // Called again whenever the model refreshes. Skipping equal text keeps the cursor position and
    // avoids a textChanged. syncingEditor_ stops EditorTextChanged from writing the same text back
    // into the cell.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* line = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        if (line->text() == text)
            return;
        grid_->syncingEditor_ = true;
        line->setText(text);
        grid_->syncingEditor_ = false;
    }

    // By the time of a commit the text is usually already in the cell, so GridDataModel::setData
    // finds it equal and writes nothing.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Closing the editor here would delete it under the key or text
        // handler that is still running (the box of a hook took the focus).
        if (event->type() == QEvent::FocusOut && grid_->hooksRunning_ > 0)
            return false;
        // Keys go to EditorKeyPress first. When it returns true, the key is consumed before the
        // base delegate handles Tab, Enter and Escape itself.
        if (event->type() == QEvent::KeyPress) {
            if (auto* editor = qobject_cast<QLineEdit*>(object))
                if (grid_->EditorKeyPress(editor, static_cast<QKeyEvent*>(event)))
                    return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TStringGrid* grid_;
};

// ---------------------------------------------------------------------------
// TStringGrid

TStringGrid::TStringGrid(QWidget* parent)
    : QTableView(parent), model_(new GridDataModel(data_, this)), topHeader_(new FixedAreaHeader(Qt::Horizontal, this)),
      leftHeader_(new FixedAreaHeader(Qt::Vertical, this))
{
    // These headers reserve the room for the fixed rows and columns; updateGeometries places the
    // frozen views exactly over them.
    setHorizontalHeader(topHeader_);
    setVerticalHeader(leftHeader_);
    setCornerButtonEnabled(false);
    setModel(model_);
    // No editing until SetEditing turns it on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // As the toolkit's grids: Tab leaves for the next control unless asked.
    setTabKeyNavigation(false);
    editDelegate_ = new GridEditDelegate(this);
    setItemDelegate(editDelegate_);

    // Created after setModel, so each frozen view shares model_ and the main view's selection
    // model already exists.
    top_ = CreateFixedView();
    left_ = CreateFixedView();
    corner_ = CreateFixedView();
    // The scroll links run one way only: the top view follows horizontal scrolling, the left view
    // follows vertical scrolling, and the corner follows neither.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, top_->horizontalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(), &QScrollBar::setValue);

    // Each Flush that saw a shape change reports through ShapeApplied. The first ApplyShape(true)
    // sizes everything from the data's initial state.
    connect(model_, &GridDataModel::ShapeApplied, this, &TStringGrid::ApplyShape);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TStringGrid::MirrorSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TStringGrid::MirrorSelection);
    ApplyShape(true);
}

TStringGrid::~TStringGrid()
{
    // The views go before the grid data the model reads. Each is forgotten
    // before it is deleted: its viewport's last events still reach
    // eventFilter, which must not look at a half-destroyed view.
    for (QTableView** view : {&top_, &left_, &corner_})
        delete std::exchange(*view, nullptr);
    // The model is deleted here rather than left to QObject's child cleanup. Its destructor
    // unregisters from data_, which must still exist at that point.
    setModel(nullptr);
    delete model_;
}

// Builds a passive view of the same model: no headers, frame, focus, selection, editing or scroll
// bars. Its offsets are driven from the main view.
QTableView* TStringGrid::CreateFixedView()
{
    auto* view = new QTableView(this);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setMinimumSectionSize(0);
    view->verticalHeader()->setMinimumSectionSize(0);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFocusPolicy(Qt::NoFocus);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideNone);
    view->setItemDelegate(new FixedCellDelegate(this, view));
    view->setModel(model_);
    // The viewport's mouse events go to TStringGrid::eventFilter. Mouse tracking delivers moves
    // with no button pressed, so the cursor can change over a border.
    view->viewport()->installEventFilter(this);
    view->viewport()->setMouseTracking(true);
    return view;
}

// The main view comes first, then the three frozen views. Callers resize sections on each of them.
std::vector<QTableView*> TStringGrid::AllViews() const
{
    return {const_cast<TStringGrid*>(this), top_, left_, corner_};
}

// Applies pending model changes now instead of at the queued flush. Code that reads indexes or
// geometry right after changing the data then sees the change.
void TStringGrid::FlushChanges()
{
    model_->Flush();
}

void TStringGrid::SetGridLines(bool on)
{
    setShowGrid(on);
}

void TStringGrid::SetRangeSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
}

void TStringGrid::SetEditing(bool on)
{
    editing_ = on;
    model_->SetEditable(on);
    // AnyKeyPressed opens the editor with the key typed into it. keyPressEvent and EditorKeyPress
    // use forwardingKey_ to avoid running that key's hooks twice.
    setEditTriggers(
        on ? (QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed)
           : QAbstractItemView::NoEditTriggers);
}

void TStringGrid::SetTabMovesCell(bool on)
{
    setTabKeyNavigation(on);
}

// ---- shape

void TStringGrid::ApplyShape(bool wasReset)
{
    // The order matters. Hidden sections record the fixed counts that ApplyFixedExtents sums over.
    // The selection is restored last, because a model reset clears the view's own selection.
    ApplyColWidths();
    ApplyRowHeights(wasReset);
    ApplyHiddenSections();
    ApplyFixedExtents();
    if (wasReset)
        ApplySelectionFromData();
}

// Every section of all four views gets the data's width. The default size is set only when it
// changes, since a new default resizes every section of a header.
void TStringGrid::ApplyColWidths()
{
    const int count = model_->columnCount();
    for (QTableView* view : AllViews()) {
        QHeaderView* header = view->horizontalHeader();
        header->setMinimumSectionSize(0);
        if (header->defaultSectionSize() != data_.DefaultColWidth())
            header->setDefaultSectionSize(data_.DefaultColWidth());
        for (int col = 0; col < count; ++col)
            header->resizeSection(col, data_.ColWidth(col));
    }
}

// appliedRowHeights_ remembers what the views were last given, so only rows whose height changed
// are resized.
void TStringGrid::ApplyRowHeights(bool wasReset)
{
    const int count = model_->rowCount();
    const int defaultHeight = data_.DefaultRowHeight();
    if (wasReset) {
        // After a reset every section has the header's default size.
        for (QTableView* view : AllViews()) {
            view->verticalHeader()->setMinimumSectionSize(0);
            if (view->verticalHeader()->defaultSectionSize() != defaultHeight)
                view->verticalHeader()->setDefaultSectionSize(defaultHeight);
        }
        // After a reset, every row in the views has the default height, and the cache starts from
        // that.
        appliedRowHeights_.assign(count, defaultHeight);
    }
    // Only the scrolling views show rows below the fixed ones.
    for (int row = 0; row < count; ++row) {
        const int height = data_.RowHeight(row);
        if (appliedRowHeights_[row] == height)
            continue;
        appliedRowHeights_[row] = height;
        verticalHeader()->resizeSection(row, height);
        left_->verticalHeader()->resizeSection(row, height);
        if (row < data_.FixedRows()) {
            top_->verticalHeader()->resizeSection(row, height);
            corner_->verticalHeader()->resizeSection(row, height);
        }
    }
    if (!wasReset)
        return;
    // After a reset, the top and corner views get each fixed row's height outright, whatever the
    // cache holds.
    for (int row = 0; row < std::min(count, data_.FixedRows()); ++row) {
        top_->verticalHeader()->resizeSection(row, data_.RowHeight(row));
        corner_->verticalHeader()->resizeSection(row, data_.RowHeight(row));
    }
}

void TStringGrid::ApplyHiddenSections()
{
    // Hidden sections may outlive a reset; every section that was or is fixed
    // gets its state again.
    const int fixedRows = std::min(data_.FixedRows(), model_->rowCount());
    const int fixedCols = std::min(data_.FixedCols(), model_->columnCount());
    // Example: fixed rows going from 2 to 1 visit rows 0 and 1. Row 0 stays hidden in the main and
    // left views, and row 1 is shown in them again.
    for (int row = 0; row < std::max(fixedRows, appliedFixedRows_); ++row) {
        setRowHidden(row, row < fixedRows);
        left_->setRowHidden(row, row < fixedRows);
        // A row that stopped being fixed keeps its size in the frozen views.
        top_->verticalHeader()->resizeSection(row, data_.RowHeight(row));
        corner_->verticalHeader()->resizeSection(row, data_.RowHeight(row));
    }
    for (int col = 0; col < std::max(fixedCols, appliedFixedCols_); ++col) {
        setColumnHidden(col, col < fixedCols);
        top_->setColumnHidden(col, col < fixedCols);
    }
    // Remembered so the next call also visits sections that stop being fixed. ApplyFixedExtents
    // and CellRect use these counts too.
    appliedFixedRows_ = fixedRows;
    appliedFixedCols_ = fixedCols;
}

void TStringGrid::ApplyFixedExtents()
{
    // Example: two fixed rows of 20 and 24 pixels give the top header an extent of 44.
    int height = 0;
    for (int row = 0; row < appliedFixedRows_; ++row)
        height += data_.RowHeight(row);
    int width = 0;
    for (int col = 0; col < appliedFixedCols_; ++col)
        width += data_.ColWidth(col);
    topHeader_->SetExtent(height);
    leftHeader_->SetExtent(width);
    // Moves the frozen views over the newly sized header areas.
    updateGeometries();
}

void TStringGrid::updateGeometries()
{
    // The base call lays out the headers whose rectangles the frozen views copy.
    QTableView::updateGeometries();
    // This runs during construction before the frozen views exist, and in the destructor after
    // they are set to null.
    if (!top_ || !left_ || !corner_)
        return;
    // The frozen views take the places the view gave its headers.
    const QRect topArea = horizontalHeader()->geometry();
    const QRect leftArea = verticalHeader()->geometry();
    // The corner takes its x and width from the left area and its y and height from the top area.
    const QRect cornerArea(leftArea.left(), topArea.top(), leftArea.width(), topArea.height());
    const bool hasTop = topArea.height() > 0;
    const bool hasLeft = leftArea.width() > 0;
    top_->setGeometry(topArea);
    left_->setGeometry(leftArea);
    corner_->setGeometry(cornerArea);
    // A zero extent means no fixed rows or columns, so that frozen view is hidden.
    top_->setVisible(hasTop);
    left_->setVisible(hasLeft);
    corner_->setVisible(hasTop && hasLeft);
    // Raised above the headers and the main viewport so they are drawn on top and receive the
    // mouse.
    top_->raise();
    left_->raise();
    corner_->raise();
    // A relayout can change the scroll ranges, so the frozen offsets are set to the main view's
    // again.
    top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

// ---- selection and current cell

void TStringGrid::ApplySelectionFromData()
{
    // A rectangle that lies off the table or reaches into fixed cells is not shown; the view keeps
    // its current selection.
    const GridRect sel = data_.Selection();
    const QModelIndex topLeft = model_->index(sel.Top, sel.Left);
    const QModelIndex bottomRight = model_->index(sel.Bottom, sel.Right);
    if (!topLeft.isValid() || !bottomRight.isValid() || sel.Top < data_.FixedRows() || sel.Left < data_.FixedCols())
        return;
    // applyingSelection_ stops MirrorSelection from writing the rectangle back while the selection
    // model reports the change.
    applyingSelection_ = true;
    selectionModel()->setCurrentIndex(topLeft, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void TStringGrid::MirrorSelection()
{
    if (applyingSelection_)
        return;
    // The data gets the bounding rectangle of all selected ranges. For example, ranges with
    // Left/Top/Right/Bottom 1/1/2/2 and 4/3/4/3 give 1/1/4/3. With nothing selected, the current
    // cell alone is used.
    const QItemSelection selection = selectionModel()->selection();
    GridRect rect;
    bool any = false;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        if (!any) {
            rect = {range.left(), range.top(), range.right(), range.bottom()};
            any = true;
            continue;
        }
        rect.Left = std::min(rect.Left, range.left());
        rect.Top = std::min(rect.Top, range.top());
        rect.Right = std::max(rect.Right, range.right());
        rect.Bottom = std::max(rect.Bottom, range.bottom());
    }
    if (!any) {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return;
        rect = {current.column(), current.row(), current.column(), current.row()};
    }
    data_.SetSelection(rect);
}

int TStringGrid::Col() const
{
    // Falls back on the data's selection when the view has no current index.
    return currentIndex().isValid() ? currentIndex().column() : data_.Selection().Left;
}

int TStringGrid::Row() const
{
    return currentIndex().isValid() ? currentIndex().row() : data_.Selection().Top;
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    // Flushing first means a cell the data has just added already exists in the model. Fixed cells
    // cannot become current.
    FlushChanges();
    const QModelIndex index = model_->index(row, col);
    if (!index.isValid() || row < data_.FixedRows() || col < data_.FixedCols())
        return;
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void TStringGrid::SelectCells(const GridRect& rect)
{
    // The rectangle is always stored in the data, even when ApplySelectionFromData declines to
    // show it.
    FlushChanges();
    data_.SetSelection(rect);
    ApplySelectionFromData();
    // The scroll target is read back from the data rather than taken from rect.
    const GridRect selected = data_.Selection();
    scrollTo(model_->index(selected.Top, selected.Left));
}

void TStringGrid::SetSortIndicator(int col, Qt::SortOrder order)
{
    // Only a repaint is needed: FixedCellDelegate asks the grid for the sort column and order each
    // time it paints.
    sortColumn_ = col;
    sortOrder_ = order;
    for (QTableView* view : AllViews())
        view->viewport()->update();
}

void TStringGrid::FitColumnToTexts(int col)
{
    if (col < 0 || col >= data_.ColCount())
        return;
    // Each distinct text is measured once, in its shown (possibly cut) form. The column only ever
    // widens.
    QSet<QString> seen;
    int widest = 0;
    const QFontMetrics metrics(font());
    for (int row = 0; row < data_.RowCount(); ++row) {
        const QString& text = data_.Cell(col, row);
        if (!seen.contains(text)) {
            seen.insert(text);
            widest = std::max(widest, metrics.horizontalAdvance(ShownCellText(text)));
        }
    }
    // The style's text margins on both sides, and room for a sort mark.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                        style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this) + 8;
    // Example: a widest text of 80, a focus margin of 1 and a mark size of 9 give margins of
    // 2*(1+1)+9+8 = 21, so a column narrower than 101 is set to 101.
    if (widest + margins > data_.ColWidth(col))
        data_.SetColWidth(col, widest + margins);
}

// ---- mouse

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    // x and y are in the grid widget's coordinates. The area starts at the frozen views when they
    // are shown. Points outside the area, or beyond the last cell, leave col or row at -1.
    col = row = -1;
    const QRect cells = viewport()->geometry();
    const QRect leftArea = verticalHeader()->geometry();
    const QRect topArea = horizontalHeader()->geometry();
    const int areaLeft = leftArea.width() > 0 ? leftArea.left() : cells.left();
    const int areaTop = topArea.height() > 0 ? topArea.top() : cells.top();
    if (x < areaLeft || x > cells.right() || y < areaTop || y > cells.bottom())
        return;
    // Left of the cell viewport lie the fixed columns. corner_ never scrolls, so its column
    // positions match the left view's.
    if (x < cells.left())
        col = corner_->columnAt(x - leftArea.left());
    else
        col = columnAt(x - cells.left());
    if (y < cells.top())
        row = corner_->rowAt(y - topArea.top());
    else
        row = rowAt(y - cells.top());
}

QRect TStringGrid::CellRect(int col, int row) const
{
    // Chooses the view showing the cell: corner for a fixed row and column, top for a fixed row,
    // left for a fixed column, otherwise the main view. The result is in grid coordinates and is
    // empty when the cell is not visible.
    const bool fixedCol = col < appliedFixedCols_;
    const bool fixedRow = row < appliedFixedRows_;
    const QTableView* view = fixedRow ? (fixedCol ? corner_ : top_) : (fixedCol ? left_ : this);
    const QModelIndex index = model_->index(row, col);
    if (!index.isValid() || !view->isVisible())
        return QRect();
    QRect rect = view->visualRect(index);
    if (rect.isEmpty())
        return QRect();
    rect.translate(view->viewport()->mapTo(const_cast<TStringGrid*>(this), QPoint(0, 0)));
    // The main viewport's geometry is already in grid coordinates. A frozen view's viewport sits
    // inside that view, so the view's position is added to it.
    return rect.intersected(view->viewport()->geometry().translated(view == this ? QPoint() : view->pos()));
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Base handling runs first, so the current cell and selection are already updated when
    // OnMouseUp runs.
    QTableView::mouseReleaseEvent(event);
    FireMouseUp(viewport(), event->position().toPoint(), event->button(), event->modifiers());
}

void TStringGrid::FireMouseUp(QWidget* from, const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (!OnMouseUp)
        return;
    // Converted to grid coordinates, the space that MouseToCell takes.
    const QPoint point = from->mapTo(this, pos);
    OnMouseUp(button, modifiers, point.x(), point.y());
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Events for the frozen viewports go to FixedViewMouseEvent; anything else goes to the base
    // filter.
    for (QTableView* view : {top_, left_, corner_})
        if (view && watched == view->viewport())
            return FixedViewMouseEvent(view, event);
    return QTableView::eventFilter(watched, event);
}

// The fixed cells take no selection; their borders can be dragged to size
// columns (in the fixed rows) and rows (in the fixed columns).
bool TStringGrid::FixedViewMouseEvent(QTableView* view, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            StartBorderDrag(view, mouse->position().toPoint());
        // A press is consumed even away from a border, so fixed cells never take selection or
        // focus.
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (drag_.active) {
            // Global coordinates match the startPos recorded by StartBorderDrag.
            ContinueBorderDrag(mouse->globalPosition().toPoint());
            return true;
        }
        const QPoint pos = mouse->position().toPoint();
        // Column borders can be dragged only in the top and corner views; row borders only in the
        // left and corner views.
        const bool onColBorder = colSizing_ && view != left_ && BorderAt(view, true, pos.x()) >= 0;
        const bool onRowBorder = rowSizing_ && view != top_ && BorderAt(view, false, pos.y()) >= 0;
        if (onColBorder)
            view->viewport()->setCursor(Qt::SplitHCursor);
        else if (onRowBorder)
            view->viewport()->setCursor(Qt::SplitVCursor);
        else
            view->viewport()->unsetCursor();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // sizingEnded_ is true only while OnMouseUp runs for a release that ended a real resize. A
        // plain click on a fixed cell leaves it false.
        sizingEnded_ = drag_.active && drag_.resized;
        drag_.active = false;
        FireMouseUp(view->viewport(), mouse->position().toPoint(), mouse->button(), mouse->modifiers());
        sizingEnded_ = false;
        return true;
    }
    case QEvent::MouseButtonDblClick:
        return true;
    // The wheel over a frozen view scrolls the main view, and the frozen views follow it.
    case QEvent::Wheel:
        QCoreApplication::sendEvent(viewport(), event);
        return true;
    // Other events, such as paint, reach the viewport as usual.
    default:
        return false;
    }
}

// The column (row) whose right (bottom) border lies within a few pixels of pos,
// in the view's viewport coordinates, or -1.
int TStringGrid::BorderAt(QTableView* view, bool column, int pos) const
{
    // Probes a few pixels on either side, so a border is found from both cells it separates.
    // Example: column 2 spans 100–149 and pos is 148. The probe at 145 finds column 2, whose edge
    // is 150; the distance of 2 is within 3, so 2 is returned.
    constexpr int kGrip = 3;
    for (int probe : {pos - kGrip, pos + kGrip}) {
        const int index = column ? view->columnAt(probe) : view->rowAt(probe);
        if (index < 0)
            continue;
        const int edge = column ? view->columnViewportPosition(index) + view->columnWidth(index)
                                : view->rowViewportPosition(index) + view->rowHeight(index);
        if (std::abs(edge - pos) <= kGrip)
            return index;
    }
    return -1;
}

void TStringGrid::StartBorderDrag(QTableView* view, const QPoint& viewportPos)
{
    // Reset to inactive first, so a press away from any border starts no drag.
    drag_ = BorderDrag();
    const QPoint global = view->viewport()->mapToGlobal(viewportPos);
    if (colSizing_ && view != left_) {
        const int col = BorderAt(view, true, viewportPos.x());
        if (col >= 0) {
            // A column border takes precedence over a row border where both are near, as in the
            // corner view.
            drag_ = {true, true, col, global.x(), data_.ColWidth(col), false};
            return;
        }
    }
    if (rowSizing_ && view != top_) {
        const int row = BorderAt(view, false, viewportPos.y());
        if (row >= 0)
            drag_ = {true, false, row, global.y(), data_.RowHeight(row), false};
    }
}

void TStringGrid::ContinueBorderDrag(const QPoint& globalPos)
{
    // The new size is the start size plus the pointer's travel, and never less than 1. Example: a
    // start of 60 and a travel of -80 give 1.
    const int delta = (drag_.column ? globalPos.x() : globalPos.y()) - drag_.startPos;
    const int size = std::max(1, drag_.startSize + delta);
    if (size != drag_.startSize)
        drag_.resized = true;
    if (drag_.column)
        data_.SetColWidth(drag_.index, size);
    else
        data_.SetRowHeight(drag_.index, size);
    // Flushed at once so the border follows the pointer instead of waiting for the queued flush.
    FlushChanges();
}

// ---- keys and in-place editing

QChar TypedCharacter(const QKeyEvent& event)
{
    // Maps a key to the character OnKeyPress sees. The paste shortcut becomes kPaste. Ctrl
    // combinations, and control characters other than Backspace, Tab and Enter, give a null
    // character and skip the hook.
    constexpr char16_t kBackspace = 8, kTab = 9, kEnter = 13, kPaste = 22;
    if (event.matches(QKeySequence::Paste))
        return QChar(kPaste);
    const QString text = event.text();
    if (text.isEmpty() || (event.modifiers() & Qt::ControlModifier))
        return QChar();
    const QChar first = text.at(0);
    const bool control = first.unicode() < 0x20 || first.unicode() == 0x7F;
    if (control && first != QChar(kBackspace) && first != QChar(kTab) && first != QChar(kEnter))
        return QChar();
    return first;
}

// Runs the character the key types through OnKeyPress.
TStringGrid::TypedKey TStringGrid::FilterTypedCharacter(QKeyEvent* event)
{
    // Both fields start as the typed character, and only typed is given to the hook. A changed or
    // cleared result can then be told apart from the key.
    TypedKey key;
    key.original = key.typed = TypedCharacter(*event);
    if (!key.original.isNull() && OnKeyPress)
        RunHook(OnKeyPress, key.typed);
    return key;
}

// With Tab leaving the grid, Ctrl+Tab and Ctrl+Shift+Tab still move from
// cell to cell.
bool TStringGrid::MoveCellWithCtrlTab(QKeyEvent* event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !(event->modifiers() & Qt::ControlModifier) || tabKeyNavigation())
        return false;
    // Replays the key without Ctrl through QTableView, with tab navigation on for this one call so
    // it moves the current cell, then turns it off again.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ControlModifier, event->text());
    setTabKeyNavigation(true);
    QTableView::keyPressEvent(&plain);
    setTabKeyNavigation(false);
    event->accept();
    return true;
}

void TStringGrid::keyPressEvent(QKeyEvent* event)
{
    // OnKeyDown sees every key first, including the Ctrl+Tab keys handled next.
    if (OnKeyDown)
        RunHook(OnKeyDown, event->key(), event->modifiers());
    if (MoveCellWithCtrlTab(event))
        return;
    const TypedKey key = FilterTypedCharacter(event);
    if (key.Discarded()) {
        event->accept();
        return;
    }
    // Enter opens the editor on the current cell when Enter toggling and editing are both on. The
    // flush ensures that cell exists in the model.
    const bool enter = key.typed == QChar(13);
    if (enter && enterTogglesEditor_ && editing_ && state() != QAbstractItemView::EditingState) {
        FlushChanges();
        edit(currentIndex());
        event->accept();
        return;
    }
    // The base class may open an editor and pass this same key to it. forwardingKey_ tells
    // EditorKeyPress that the hooks have already run for it.
    forwardingKey_ = true;
    if (key.Replaced()) {
        // A replaced character is sent as the event's text, with the same key code and modifiers.
        QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(key.typed));
        QTableView::keyPressEvent(&replaced);
    } else {
        QTableView::keyPressEvent(event);
    }
    forwardingKey_ = false;
}

QLineEdit* TStringGrid::InplaceEditor() const
{
    // Looks for the editor at the current cell, falling back on the focused widget. The result is
    // null when not editing or when that widget is not a line edit.
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return qobject_cast<QLineEdit*>(indexWidget(currentIndex()) ? indexWidget(currentIndex())
                                                                : QApplication::focusWidget());
}

// True when the key is dealt with here and the editor must not see it.
bool TStringGrid::EditorKeyPress(QLineEdit* editor, QKeyEvent* event)
{
    if (forwardingKey_)
        return false; // the grid already ran it through the hooks
    if (OnKeyDown)
        RunHook(OnKeyDown, event->key(), event->modifiers());
    // Escape with no modifier other than the keypad flag.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        CancelEdit(editor);
        return true;
    }
    const TypedKey key = FilterTypedCharacter(event);
    if (key.Discarded())
        return true;
    if (state() != QAbstractItemView::EditingState || QApplication::focusWidget() != editor)
        return true; // a hook moved on and the editor is closing
    // A replaced character is inserted at the cursor, and the original key is suppressed.
    if (key.Replaced()) {
        editor->insert(QString(key.typed));
        return true;
    }
    const QChar typed = key.typed;
    // Enter commits and closes the editor. The commit usually finds the text already stored.
    if (typed == QChar(13) && enterTogglesEditor_) {
        emit editDelegate_->commitData(editor);
        emit editDelegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    }
    // With tab navigation off, Tab commits, closes the editor and moves focus to the next widget,
    // as Tab does on the grid itself.
    if (typed == QChar(9) && !tabKeyNavigation()) {
        emit editDelegate_->commitData(editor);
        emit editDelegate_->closeEditor(editor, QAbstractItemDelegate::NoHint);
        focusNextChild();
        return true;
    }
    return false;
}

// Every keystroke is already in the cell; Escape puts back what the cell held
// before the editor opened.
void TStringGrid::CancelEdit(QLineEdit* editor)
{
    // The cell is written back only if its text changed. Flushing afterwards shows the restored
    // text at once.
    const QModelIndex cell = editedCell_;
    if (cell.isValid() && data_.Cell(cell.column(), cell.row()) != textBeforeEdit_)
        data_.SetCell(cell.column(), cell.row(), textBeforeEdit_);
    // RevertModelCache asks the view to discard the editor's text instead of committing it.
    emit editDelegate_->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    FlushChanges();
}

void TStringGrid::EditorTextChanged(QLineEdit* editor, const QModelIndex& index, const QString& text)
{
    if (syncingEditor_ || !index.isValid())
        return;
    const int col = index.column();
    const int row = index.row();
    data_.SetCell(col, row, text);
    // A hook may close and delete the editor, for example by moving focus; the QPointer then
    // becomes null.
    const QPointer<QLineEdit> alive(editor);
    if (OnSetEditText)
        RunHook(OnSetEditText, col, row, text);
    if (!alive)
        return;
    // The hook may have changed the cell (emptied a refused value).
    const QString stored = data_.Cell(col, row);
    // The editor is updated only when the stored text differs, with syncingEditor_ stopping the
    // resulting textChanged from writing it again.
    if (editor->text() != stored) {
        syncingEditor_ = true;
        editor->setText(stored);
        syncingEditor_ = false;
    }
}
