/*
 * Drives TStringGrid through its data, its model and its views as a user would. GridData holds the
 * counts, cells, widths and selection. The grid's model picks up changes once per turn of the
 * event loop, or at once on FlushChanges, and the grid and its frozen top and left views show
 * them. Helpers build a shown grid, find a cell's centre, and send clicks and keys to the child
 * widget under a point, so events reach a frozen view, the main viewport or the in-place editor.
 * Tests set hooks such as OnMouseUp, OnKeyPress and OnSetEditText to record what the grid reports.
 */
#include "platform/StringGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown grid of cols x rows with one fixed row and column, 30-pixel cells.
std::unique_ptr<TStringGrid> ShownGrid(int cols, int rows, QSize size = QSize(300, 200))
{
    auto grid = std::make_unique<TStringGrid>();
    GridData& data = grid->Data();
    data.SetColCount(cols);
    data.SetRowCount(rows);
    data.SetDefaultColWidth(50);
    data.SetDefaultRowHeight(30);
    for (int col = 0; col < cols; ++col)
        for (int row = 0; row < rows; ++row)
            data.SetCell(col, row, QStringLiteral("%1:%2").arg(col).arg(row));
    // Hands the queued counts and cells to the model now, so the grid is shown with its rows and
    // columns already in place.
    grid->FlushChanges();
    grid->resize(size);
    grid->show();
    // Cell rectangles, childAt and grabs depend on the window having been laid out and exposed.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    return grid;
}

QPoint CentreOf(const TStringGrid& grid, int col, int row)
{
    const QRect rect = grid.CellRect(col, row);
    // An empty rectangle means the cell is out of view, and a click at its centre would land on
    // something else.
    EXPECT_FALSE(rect.isEmpty()) << "cell " << col << "," << row << " is not shown";
    return rect.center();
}

// The widget under a point of the grid (a frozen view's viewport or the main
// one) and the point in its coordinates, to send mouse events where a user
// would.
std::pair<QWidget*, QPoint> Target(TStringGrid& grid, QPoint point)
{
    // Mouse events go to the deepest child under the point, in that child's own coordinates, as a
    // real pointer would send them.
    QWidget* child = grid.childAt(point);
    EXPECT_NE(child, nullptr);
    return {child, child->mapFrom(&grid, point)};
}

void Click(TStringGrid& grid, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           Qt::MouseButton button = Qt::LeftButton)
{
    auto [widget, local] = Target(grid, point);
    QTest::mouseClick(widget, button, modifiers, local);
}

void TypeText(const QString& text)
{
    // Focus is looked up again for each character, because a keystroke can open the in-place
    // editor and move focus into it.
    for (QChar ch : text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // toLatin1 limits the helper to Latin-1 text.
        QTest::keyClick(focus, ch.toLatin1());
    }
}

} // namespace

TEST(StringGrid, ModelFollowsGridDataOncePerTurnOfTheLoop)
{
    TStringGrid grid;
    GridDataModel* model = grid.Model();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);

    grid.Data().SetColCount(3);
    grid.Data().SetRowCount(4);
    // Two count changes in one turn of the loop are merged into one.
    grid.Data().SetRowCount(7);
    // Before the loop runs, the model still reports its earlier row count.
    EXPECT_EQ(model->rowCount(), 5) << "the views see new counts only at the reset";
    // One turn of the loop delivers both changes as a single reset carrying the latest counts.
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 7);
    EXPECT_EQ(model->columnCount(), 3);

    // Seven cell writes in one turn arrive as a single dataChanged, with no reset.
    for (int row = 0; row < 7; ++row)
        grid.Data().SetCell(1, row, QStringLiteral("x"));
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->data(model->index(6, 1)).toString(), QStringLiteral("x"));

    grid.Data().SetCell(2, 2, QStringLiteral("now"));
    // FlushChanges hands the pending change over now, and the next turn of the loop finds nothing
    // left to send.
    grid.FlushChanges();
    EXPECT_EQ(changes.count(), 2) << "a flush on request hands changes on at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 2) << "and nothing is left for the loop";
}

// A cell as long as a project may hold is drawn cut; the cell keeps its
// whole text for editing, saving, copying and export.
TEST(StringGrid, AVeryLongCellIsShownCutAndKeptWhole)
{
    TStringGrid grid;
    grid.resize(400, 200);
    grid.Data().SetColCount(2);
    grid.Data().SetRowCount(2);
    // 65536 letters plus one emoji, which takes two UTF-16 units.
    const QString whole = QString(65536, QLatin1Char('W')) + QStringLiteral("\U0001F600");
    grid.Data().SetCell(1, 1, whole);
    grid.Data().SetColWidth(1, 300);
    grid.FlushChanges();
    GridDataModel* model = grid.Model();
    const QString shown = model->data(model->index(1, 1), Qt::DisplayRole).toString();
    // The display text holds kMostCharactersShown characters plus an ellipsis. The edit role and
    // the data keep the whole text.
    EXPECT_EQ(shown.size(), kMostCharactersShown + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(model->data(model->index(1, 1), Qt::EditRole).toString(), whole);
    EXPECT_EQ(grid.Data().Cell(1, 1), whole);
    // Painting a cell this long must still produce an image.
    EXPECT_FALSE(grid.grab().isNull());

    // A surrogate pair at the cut is dropped whole, not split.
    const QString pairAtCut =
        QString(kMostCharactersShown - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("tail");
    // The pair would straddle the cut at kMostCharactersShown, so both halves are dropped and the
    // ellipsis follows the last 'a'.
    EXPECT_EQ(ShownCellText(pairAtCut), QString(kMostCharactersShown - 1, QLatin1Char('a')) + QChar(0x2026));
}

TEST(StringGrid, FixedCellsLookLikeHeadersAndStayInViewWhileScrolling)
{
    auto grid = ShownGrid(10, 60);
    const QRect corner = grid->CellRect(0, 0);
    const QRect header = grid->CellRect(1, 0);
    const QRect number = grid->CellRect(0, 1);
    // The fixed corner cell sits at the top left of the contents, with the header row along its
    // top edge and the number column along its left edge.
    EXPECT_EQ(corner.topLeft(), grid->contentsRect().topLeft());
    EXPECT_EQ(header.top(), corner.top());
    EXPECT_EQ(number.left(), corner.left());

    const QImage image = grid->grab().toImage();
    const QColor base = grid->palette().color(QPalette::Base);
    // Samples a pixel 4 pixels in from the header cell's right edge, away from its centre.
    EXPECT_NE(image.pixelColor(header.center() + QPoint(header.width() / 2 - 4, 0)), base)
        << "a fixed cell has the header's face, not the cells' background";

    // Scrolling to the end both ways tests whether the frozen bands stay in place and keep in
    // step.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();

    int col = -1, row = -1;
    grid->MouseToCell(header.center().x(), header.center().y(), col, row);
    EXPECT_EQ(row, 0) << "the header row stays on top";
    EXPECT_GT(col, 1) << "and scrolls sideways with the cells";
    // Sixty pixels below the first number cell is two 30-pixel rows further down.
    grid->MouseToCell(number.center().x(), number.center().y() + 60, col, row);
    EXPECT_EQ(col, 0) << "the number column stays on the left";
    EXPECT_GT(row, 30) << "and scrolls down with the cells";
    // The frozen views show the very rows and columns beside them.
    for (int y : {40, 95, 150}) {
        const QPoint inLeft = grid->FixedLeftView()->viewport()->mapFrom(grid.get(), QPoint(number.center().x(), y));
        const QPoint inCells = grid->viewport()->mapFrom(grid.get(), QPoint(150, y));
        EXPECT_EQ(grid->FixedLeftView()->rowAt(inLeft.y()), grid->rowAt(inCells.y())) << y;
        EXPECT_EQ(grid->FixedLeftView()->rowViewportPosition(grid->rowAt(inCells.y())) + grid->FixedLeftView()->y(),
                  grid->rowViewportPosition(grid->rowAt(inCells.y())) + grid->viewport()->y());
    }
    for (int x : {80, 170, 260}) {
        const QPoint inTop = grid->FixedTopView()->viewport()->mapFrom(grid.get(), QPoint(x, header.center().y()));
        const QPoint inCells = grid->viewport()->mapFrom(grid.get(), QPoint(x, 100));
        EXPECT_EQ(grid->FixedTopView()->columnAt(inTop.x()), grid->columnAt(inCells.x())) << x;
    }
    EXPECT_FALSE(grid->CellRect(0, 0).isEmpty());
    EXPECT_FALSE(grid->CellRect(5, 0).isEmpty());
    EXPECT_FALSE(grid->CellRect(0, 59).isEmpty());
    // Cell 1,1 belongs to neither frozen band, so scrolling to the end takes it out of view. The
    // fixed cells 0,0, 5,0 and 0,59 stay shown.
    EXPECT_TRUE(grid->CellRect(1, 1).isEmpty()) << "scrolled out of view";
}

TEST(StringGrid, AnyCountOfFixedRowsAndColumns)
{
    struct Case {
        int rows, fixedRows, fixedCols;
    };
    // The cases are: one fixed column only, nothing fixed, two of each, and one fixed row only.
    for (const Case c : {Case{1, 0, 1}, Case{6, 0, 0}, Case{6, 2, 2}, Case{6, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, fixed " << c.fixedRows << "/" << c.fixedCols);
        auto grid = ShownGrid(4, c.rows);
        grid->Data().SetFixedRows(c.fixedRows);
        grid->Data().SetFixedCols(c.fixedCols);
        grid->FlushChanges();
        // A frozen view is shown only when there are fixed rows or columns for it.
        EXPECT_EQ(grid->FixedTopView()->isVisible(), c.fixedRows > 0);
        EXPECT_EQ(grid->FixedLeftView()->isVisible(), c.fixedCols > 0);
        const QPoint topLeft = grid->contentsRect().topLeft() + QPoint(5, 5);
        int col = -1, row = -1;
        grid->MouseToCell(topLeft.x(), topLeft.y(), col, row);
        EXPECT_EQ(col, 0);
        EXPECT_EQ(row, 0);
        // The first scrollable cell comes right after the fixed ones.
        const QRect first = grid->CellRect(c.fixedCols, c.fixedRows);
        // ShownGrid sets 50-pixel columns and 30-pixel rows, so the first scrollable cell starts
        // fixedCols * 50 and fixedRows * 30 pixels in.
        EXPECT_EQ(first.left(), grid->contentsRect().left() + 50 * c.fixedCols);
        EXPECT_EQ(first.top(), grid->contentsRect().top() + 30 * c.fixedRows);
    }
}

TEST(StringGrid, OneRowOpenedInAHeaderedTableLeavesNoFixedRow)
{
    auto grid = ShownGrid(6, 9);
    // A 9-row table with one fixed row shrinks to a single row, and that row stops being fixed.
    grid->Data().SetRowCount(1);
    grid->FlushChanges();
    EXPECT_EQ(grid->Data().FixedRows(), 0);
    EXPECT_FALSE(grid->FixedTopView()->isVisible());
    EXPECT_FALSE(grid->CellRect(2, 0).isEmpty()) << "row 0 is an ordinary row now";
}

TEST(StringGrid, MouseToCellMapsEachDirectionOnItsOwn)
{
    auto grid = ShownGrid(3, 3, QSize(400, 300));
    const QPoint origin = grid->contentsRect().topLeft();
    struct Case {
        QPoint at;
        int col, row;
    };
    // Three 50 x 30 cells each way end at 150 x 90 pixels, so x 200 lies past the last column and
    // y 150 below the last row. Each direction gives -1 on its own.
    const Case cases[] = {
        {origin + QPoint(10, 10), 0, 0},   // corner
        {origin + QPoint(60, 10), 1, 0},   // header row
        {origin + QPoint(10, 40), 0, 1},   // number column
        {origin + QPoint(110, 70), 2, 2},  // last cell
        {origin + QPoint(200, 10), -1, 0}, // right of the last column
        {origin + QPoint(60, 150), 1, -1}, // below the last row
        {QPoint(-5, -5), -1, -1},          // outside the grid
    };
    for (const Case& c : cases) {
        // Starting at 7 makes a result that was never written show up as a failure.
        int col = 7, row = 7;
        grid->MouseToCell(c.at.x(), c.at.y(), col, row);
        EXPECT_EQ(col, c.col) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(row, c.row) << c.at.x() << "," << c.at.y();
    }
}

TEST(StringGrid, RangeSelectionIsMirroredIntoTheData)
{
    auto grid = ShownGrid(6, 9, QSize(400, 330));
    grid->SetRangeSelect(true);
    // With range selection on, the selection starts at the first non-fixed cell, 1,1.
    EXPECT_EQ(grid->Data().Selection(), (GridRect{1, 1, 1, 1}));

    Click(*grid, CentreOf(*grid, 2, 3));
    // Shift+click extends the selection from the cell clicked first to 4,5.
    Click(*grid, CentreOf(*grid, 4, 5), Qt::ShiftModifier);
    EXPECT_EQ(grid->Data().Selection(), (GridRect{2, 3, 4, 5}));

    Click(*grid, CentreOf(*grid, 3, 0));
    Click(*grid, CentreOf(*grid, 0, 2));
    EXPECT_EQ(grid->Data().Selection(), (GridRect{2, 3, 4, 5})) << "fixed cells take no selection";

    // SetCurrentCell collapses the selection to the new current cell.
    grid->SetCurrentCell(5, 8);
    EXPECT_EQ(grid->Data().Selection(), (GridRect{5, 8, 5, 8}));
    EXPECT_EQ(grid->Col(), 5);
    EXPECT_EQ(grid->Row(), 8);
}

TEST(StringGrid, SelectCellsSelectsARowFarDownAndShowsIt)
{
    auto grid = ShownGrid(6, 400, QSize(400, 330));
    grid->SetRangeSelect(true);
    QSignalSpy selections(grid->selectionModel(), &QItemSelectionModel::selectionChanged);

    // Row 300 of 400 lies far outside a 330-pixel window, so SelectCells must both select it and
    // scroll it into view.
    grid->SelectCells({1, 300, 5, 300});
    EXPECT_EQ(grid->Data().Selection(), (GridRect{1, 300, 5, 300}));
    EXPECT_EQ(grid->Row(), 300);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_GE(selections.count(), 1) << "the view tells its watchers";
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    // Columns 1 to 5 of one row give five indexes.
    EXPECT_EQ(selected.size(), 5);
    for (const QModelIndex& index : selected)
        EXPECT_EQ(index.row(), 300);
    EXPECT_FALSE(grid->CellRect(3, 300).isEmpty()) << "scrolled into view";

    grid->SelectCells({0, 0, 2, 2});
    // The request 0..2 is cut at the fixed row and column to 1..2, which is four cells.
    EXPECT_EQ(grid->Data().Selection(), (GridRect{1, 1, 2, 2})) << "kept off the fixed cells";
    EXPECT_EQ(grid->selectionModel()->selectedIndexes().size(), 4);
}

TEST(StringGrid, MouseUpReportsWhereTheButtonWasReleased)
{
    auto grid = ShownGrid(4, 4, QSize(400, 300));
    std::vector<std::tuple<Qt::MouseButton, int, int>> ups;
    // The hook gets x and y in grid coordinates, which MouseToCell turns back into a cell.
    grid->OnMouseUp = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
        int col, row;
        grid->MouseToCell(x, y, col, row);
        ups.emplace_back(button, col, row);
    };
    // Releases on a fixed header, with the right button, and on a number-column cell all reach the
    // hook.
    Click(*grid, CentreOf(*grid, 2, 0));
    Click(*grid, CentreOf(*grid, 3, 2), Qt::NoModifier, Qt::RightButton);
    Click(*grid, CentreOf(*grid, 0, 3));
    ASSERT_EQ(ups.size(), 3u);
    EXPECT_EQ(ups[0], std::make_tuple(Qt::LeftButton, 2, 0));
    EXPECT_EQ(ups[1], std::make_tuple(Qt::RightButton, 3, 2));
    EXPECT_EQ(ups[2], std::make_tuple(Qt::LeftButton, 0, 3));
}

TEST(StringGrid, DraggingAColumnBorderResizesItAndEndsWithAMouseUp)
{
    auto grid = ShownGrid(4, 4, QSize(400, 300));
    grid->SetColSizing(true);
    int ups = 0;
    grid->OnMouseUp = [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++ups; };
    const QRect header = grid->CellRect(1, 0);
    // The border is the first pixel right of the header cell. The press goes one pixel to its
    // left, on the cell's last column.
    const QPoint border(header.right() + 1, header.center().y());
    auto [widget, local] = Target(*grid, border - QPoint(1, 0));
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, local);
    // A hand-built move event carries the held left button in its buttons, as a real drag would.
    QMouseEvent move(QEvent::MouseMove, local + QPoint(25, 0), widget->mapToGlobal(local + QPoint(25, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local + QPoint(25, 0));
    // 50 + 25 = 75: the data, the main view and the frozen top view must all agree on the new
    // width.
    EXPECT_EQ(grid->Data().ColWidth(1), 75);
    EXPECT_EQ(grid->columnWidth(1), 75);
    EXPECT_EQ(grid->FixedTopView()->columnWidth(1), 75);
    // The sizing drag ends with exactly one mouse-up.
    EXPECT_EQ(ups, 1);
}

// The window's mouse-up handler can tell the release of a sizing drag from a
// click: only a release that changed a width says so, and only while it runs.
TEST(StringGrid, AMouseUpTellsWhetherItEndedASizingDrag)
{
    auto grid = ShownGrid(4, 4, QSize(400, 300));
    grid->SetColSizing(true);
    std::vector<bool> sizingEnded;
    grid->OnMouseUp = [&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        sizingEnded.push_back(grid->SizingEnded());
    };
    const QRect header = grid->CellRect(1, 0);
    auto [widget, local] = Target(*grid, QPoint(header.right(), header.center().y()));
    // Each drag presses on the border, moves in two steps, and releases at dx.
    const auto dragBy = [&, widget = widget, local = local](int dx) {
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, local);
        for (int step : {dx / 2, dx}) {
            QMouseEvent move(QEvent::MouseMove, local + QPoint(step, 0), widget->mapToGlobal(local + QPoint(step, 0)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &move);
        }
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, local + QPoint(dx, 0));
    };
    // Thirty pixels take column 1 from 50 to 80.
    dragBy(30);
    dragBy(0); // pressed on the border, released without moving
    Click(*grid, CentreOf(*grid, 2, 0));
    // Only the first release changed a width. The press without movement and the plain click both
    // report false.
    EXPECT_EQ(sizingEnded, (std::vector<bool>{true, false, false}));
    // Read outside the handler, SizingEnded is false again.
    EXPECT_FALSE(grid->SizingEnded());
    EXPECT_EQ(grid->Data().ColWidth(1), 80);
}

TEST(StringGrid, EditorHooksSeeEveryKeystroke)
{
    auto grid = ShownGrid(3, 4, QSize(400, 300));
    QApplication::setActiveWindow(grid.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->SetEditing(true);
    grid->Data().SetCell(1, 2, QString());
    grid->SetCurrentCell(1, 2);
    grid->setFocus();

    QStringList seen;
    // Refuses '.' by clearing the key and turns 'x' into '0', so typing "1.x5" stores 1, then 10,
    // then 105.
    grid->OnKeyPress = [](QChar& key) {
        if (key == QLatin1Char('.'))
            key = QChar(); // refused
        else if (key == QLatin1Char('x'))
            key = QLatin1Char('0');
    };
    grid->OnSetEditText = [&](int col, int row, const QString& text) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 2);
        EXPECT_EQ(grid->Data().Cell(col, row), text) << "the text is stored before the hook runs";
        seen << text;
        // Once the text passes three characters, the hook empties the cell, and the editor must
        // follow it.
        if (text.size() > 3)
            grid->Data().SetCell(col, row, QString());
    };

    TypeText(QStringLiteral("1.x5"));
    EXPECT_EQ(seen, (QStringList{"1", "10", "105"}));
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("105"));

    TypeText(QStringLiteral("7"));
    EXPECT_EQ(seen.last(), QStringLiteral("1057"));
    EXPECT_TRUE(grid->Data().Cell(1, 2).isEmpty()) << "the hook emptied the cell";
    EXPECT_TRUE(grid->InplaceEditor()->text().isEmpty()) << "and the editor with it";

    TypeText(QStringLiteral("4"));
    // Enter closes the editor, and the cell keeps the 4 typed after it was emptied.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid->InplaceEditor(), nullptr) << "Enter closes the editor";
    EXPECT_EQ(grid->Data().Cell(1, 2), QStringLiteral("4"));
}

TEST(StringGrid, EnterHookMayMoveTheCurrentCell)
{
    auto grid = ShownGrid(3, 4, QSize(400, 300));
    QApplication::setActiveWindow(grid.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->SetEditing(true);
    grid->SetCurrentCell(2, 1);
    grid->setFocus();
    grid->OnKeyPress = [&](QChar& key) {
        // Character 13 is Enter. The hook moves down one row and wraps from row 3 back to row 1.
        if (key == QChar(13))
            grid->SetCurrentCell(grid->Col(), grid->Row() == 3 ? 1 : grid->Row() + 1);
    };
    TypeText(QStringLiteral("9"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The 9 is stored in the cell that was current when Enter was pressed, and then the row moves
    // from 1 to 2.
    EXPECT_EQ(grid->Data().Cell(2, 1), QStringLiteral("9"));
    EXPECT_EQ(grid->Row(), 2);
}

TEST(StringGrid, TypingIntoAFilledCellReplacesItsTextAndTabMovesOn)
{
    auto grid = ShownGrid(4, 4, QSize(400, 300));
    QApplication::setActiveWindow(grid.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->SetEditing(true);
    grid->SetTabMovesCell(true);
    grid->Data().SetCell(2, 1, QStringLiteral("1,25"));
    grid->SetCurrentCell(2, 1);
    grid->setFocus();
    QStringList seen;
    grid->OnSetEditText = [&](int, int, const QString& text) { seen << text; };
    // The first typed key replaces "1,25" rather than adding to it.
    TypeText(QStringLiteral("2"));
    EXPECT_EQ(seen, QStringList{"2"});
    // With TabMovesCell on, Tab commits the edit and moves one column to the right.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(grid->Data().Cell(2, 1), QStringLiteral("2"));
    EXPECT_EQ(grid->Col(), 3);
    EXPECT_EQ(grid->Row(), 1);
}

// Keys that type nothing never reach the character hook: Escape gives the
// cell back its text from before the editor opened, Ctrl+A selects the
// editor's text. A paste key comes to the hook as Ctrl+V's character, so a
// window that checks every typed character sees it too.
TEST(StringGrid, ControlKeysTypeNothingAndEscapeCancelsTheEdit)
{
    auto grid = ShownGrid(3, 4, QSize(400, 300));
    QApplication::setActiveWindow(grid.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->SetEditing(true);
    grid->Data().SetCell(1, 2, QStringLiteral("0,5"));
    grid->SetCurrentCell(1, 2);
    grid->setFocus();
    QList<int> typed;
    grid->OnKeyPress = [&](QChar& key) { typed << key.unicode(); };

    // F2 opens the editor on the existing text, and End puts the caret after it.
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QLineEdit* editor = grid->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_End);
    TypeText(QStringLiteral("12"));
    EXPECT_EQ(grid->Data().Cell(1, 2), QStringLiteral("0,512"));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("0,512"));
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Left);
    // Escape brings back the text from before F2, in both the data and the model.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid->InplaceEditor(), nullptr) << "Escape closes the editor";
    EXPECT_EQ(grid->Data().Cell(1, 2), QStringLiteral("0,5")) << "and gives the cell its text back";
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, 1)).toString(), QStringLiteral("0,5"));

    // Escape and Ctrl+A sent to the grid with no editor open type nothing either, so only '1' and
    // '2' ever reached the hook.
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    QTest::keyClick(grid.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(typed, (QList<int>{'1', '2'}));

    typed.clear();
    QTest::keyClick(grid.get(), Qt::Key_F2);
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Insert, Qt::ShiftModifier);
    // Each of the two paste keys reaches the hook once, with the same code.
    EXPECT_EQ(typed, (QList<int>{22, 22}));
}

// A grid among other controls: Tab goes on to the next control, Ctrl+Tab and
// Ctrl+Shift+Tab move from cell to cell; asked to, Tab moves from cell to cell.
TEST(StringGrid, TabLeavesTheGridAndCtrlTabMovesFromCellToCell)
{
    QWidget window;
    // The window owns the grid and the button and deletes them when it goes.
    auto* grid = new TStringGrid(&window);
    auto* button = new QPushButton(QStringLiteral("next"), &window);
    grid->setGeometry(0, 0, 300, 200);
    button->setGeometry(0, 210, 80, 25);
    grid->Data().SetColCount(4);
    grid->Data().SetRowCount(4);
    grid->FlushChanges();
    window.resize(300, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->SetCurrentCell(1, 1);
    grid->setFocus();

    // Ctrl+Tab moves one cell to the right and keeps focus in the grid.
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(std::make_pair(grid->Col(), grid->Row()), std::make_pair(2, 1));
    EXPECT_EQ(grid->Data().Selection().Left, 2) << "the selection follows";
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(std::make_pair(grid->Col(), grid->Row()), std::make_pair(1, 1));
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Plain Tab moves focus to the button and leaves the current cell where it was.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(grid->Col(), 1);

    grid->SetTabMovesCell(true);
    grid->setFocus();
    // Once TabMovesCell is set, Tab stays in the grid and moves from column 1 to column 2.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->Col(), 2);
}

TEST(StringGrid, NoEditingWithoutTheOption)
{
    auto grid = ShownGrid(3, 4, QSize(400, 300));
    QApplication::setActiveWindow(grid.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->SetCurrentCell(1, 1);
    grid->setFocus();
    // Without SetEditing, neither typing nor a double-click opens an editor, and the cell keeps
    // the text ShownGrid wrote.
    QTest::keyClicks(grid.get(), QStringLiteral("77"));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                       grid->viewport()->mapFrom(grid.get(), CentreOf(*grid, 1, 1)));
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->Data().Cell(1, 1), QStringLiteral("1:1"));
}

TEST(StringGrid, KeyDownHookSeesKeysOfTheGrid)
{
    auto grid = ShownGrid(3, 4);
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    grid->OnKeyDown = [&](int key, Qt::KeyboardModifiers modifiers) {
        // Pressing Ctrl on its own reports Key_Control first. It is left out so that only the two
        // keys asked about are counted.
        if (key != Qt::Key_Control)
            keys.emplace_back(key, modifiers);
    };
    QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], std::make_pair(int(Qt::Key_C), Qt::KeyboardModifiers(Qt::ControlModifier)));
    EXPECT_EQ(keys[1].first, int(Qt::Key_Down));
}

TEST(StringGrid, ArchiveOf131070RowsCostsNoObjectPerCell)
{
    TStringGrid grid;
    grid.resize(684, 163);
    grid.show();
    // Counts the grid's child objects before filling it, to show later that no object was made per
    // cell.
    const auto widgetsBefore = grid.findChildren<QObject*>().size();
    GridData& data = grid.Data();
    // 131070 data rows plus the header row.
    constexpr int kRows = 131070 + 1;
    data.SetColCount(6);
    data.SetRowCount(kRows);
    for (int row = 1; row < kRows; ++row) {
        data.SetCell(0, row, QString::number(row));
        data.SetCell(3, row, QStringLiteral("0.0345"));
    }
    QSignalSpy changes(grid.Model(), &QAbstractItemModel::dataChanged);
    QCoreApplication::processEvents();
    // More than a quarter of a million cell writes arrive as at most one dataChanged.
    EXPECT_LE(changes.count(), 1);
    EXPECT_EQ(grid.Model()->rowCount(), kRows);
    EXPECT_EQ(grid.findChildren<QObject*>().size(), widgetsBefore);

    // Scrolling to the end and mapping the last cell's centre back must give the last row, so row
    // positions stay right at this count.
    grid.scrollToBottom();
    QCoreApplication::processEvents();
    int col = -1, row = -1;
    const QRect last = grid.CellRect(0, kRows - 1);
    ASSERT_FALSE(last.isEmpty());
    grid.MouseToCell(last.center().x(), last.center().y(), col, row);
    EXPECT_EQ(row, kRows - 1);
    EXPECT_EQ(col, 0);
}
