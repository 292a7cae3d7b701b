/*
 * Exercises GridData, a table of text cells addressed as column then row, with fixed leading rows
 * and columns, a selection, and a tag on each row. The checks cover what a change of count does to
 * the fixed counts, the cells, the selection and the tags. Out-of-range reads give empty text or a
 * tag of -1, and out-of-range writes are ignored.
 */
#include "platform/GridData.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(GridData, ShrinkingBelowTheFixedCountLowersItAndDropsCells)
{
    GridData grid(6, 9);
    grid.SetCell(0, 0, QStringLiteral("№"));
    grid.SetCell(0, 1, QStringLiteral("1"));
    // Cutting the rows to 1 leaves no room for the default fixed row, so FixedRows drops to 0. The
    // row with the cell at column 0, row 1 is dropped.
    grid.SetRowCount(1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.Cell(0, 0), QStringLiteral("№"));
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_TRUE(grid.Cell(0, 1).isEmpty()) << "a cut row comes back empty";

    grid.SetColCount(1);
    EXPECT_EQ(grid.FixedCols(), 0);
}

TEST(GridData, FixedCountMustStaySmallerThanTheCount)
{
    GridData grid(3, 2);
    // Three columns and two rows: a fixed-row count of 2 is not below the row count of 2, and a
    // fixed-column count of 3 is not below the column count of 3.
    EXPECT_THROW(grid.SetFixedRows(2), Exception);
    EXPECT_THROW(grid.SetFixedCols(3), Exception);
    EXPECT_THROW(grid.SetFixedRows(-1), Exception);
}

TEST(GridData, OutOfRangeCellsReadEmptyAndIgnoreWrites)
{
    GridData grid(2, 2);
    grid.SetCell(5, 5, QStringLiteral("x"));
    EXPECT_TRUE(grid.Cell(5, 5).isEmpty());
    EXPECT_TRUE(grid.Cell(-1, 0).isEmpty());
}

TEST(GridData, SelectionStaysInsideTheScrollableCells)
{
    GridData grid(6, 9);
    grid.SetSelection({0, 0, 10, 20});
    // The selection is clamped to the scrollable cells: column 1 to 5 of 6 and row 1 to 8 of 9,
    // skipping the fixed first row and column.
    EXPECT_EQ(grid.Selection(), (GridRect{1, 1, 5, 8}));
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Selection().Bottom, 2);
}

TEST(GridData, EmptyArchiveLooksAtTheFirstRecordNumber)
{
    GridData grid(6, 9);
    EXPECT_TRUE(ArchiveIsEmpty(grid));
    grid.SetCell(1, 1, QStringLiteral("x"));
    EXPECT_TRUE(ArchiveIsEmpty(grid));
    // Only column 0 of row 1, where the first record's number sits, decides whether the archive is
    // empty.
    grid.SetCell(0, 1, QStringLiteral("1"));
    EXPECT_FALSE(ArchiveIsEmpty(grid));
}

// A row's tag names what the row shows (the archive table's rows, their
// measurements): it travels with the row's cells, and a row a count change
// adds or brings back carries none.
TEST(GridData, ARowTagMovesWithItsRowAndNewRowsCarryNone)
{
    GridData grid(2, 4);
    for (int row = 0; row < 4; ++row) {
        grid.SetCell(0, row, QString::number(row));
        grid.SetRowTag(row, 10 + row);
    }
    grid.SwapRows(1, 3);
    EXPECT_EQ(grid.Cell(0, 1), QStringLiteral("3"));
    EXPECT_EQ(grid.RowTag(1), 13);
    EXPECT_EQ(grid.RowTag(3), 11);
    EXPECT_EQ(grid.RowTag(-1), -1);
    EXPECT_EQ(grid.RowTag(4), -1);
    grid.SetRowTag(9, 1); // ignored, as a write to a cell outside

    grid.SetRowCount(2);
    grid.SetRowCount(5);
    // The tag of row 1 survives the cut to 2 rows. Rows 2 to 4, brought back by growing to 5,
    // carry -1.
    EXPECT_EQ(grid.RowTag(1), 13);
    for (int row = 2; row < 5; ++row)
        EXPECT_EQ(grid.RowTag(row), -1) << row;
    const GridData copy = grid;
    EXPECT_EQ(copy.RowTag(1), 13);
    grid.ClearRowTags();
    EXPECT_EQ(grid.RowTag(0), -1);
    EXPECT_EQ(grid.RowTag(1), -1);
}
