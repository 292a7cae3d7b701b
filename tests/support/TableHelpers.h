/*
 * Builds small archive tables for tests and compares them whole. MakeTable turns rows of texts
 * into a GridData with one fixed header row and one fixed number column. StateOf captures a
 * table's size, fixed counts and every cell, so one == tells whether a load or a sort changed
 * anything. Column lists a column's data cells in their current order. The PrintTo overloads let
 * gtest show both kinds of value when an assertion fails.
 */
#pragma once
// Building and comparing small archive tables in tests.

#include "platform/GridData.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Rows of texts, header first; one fixed row and one fixed column as the
// archive table has them.
inline GridData MakeTable(const std::vector<QStringList>& rows)
{
    // The header row's width sets the column count for every row. An empty list gives one column
    // and zero rows.
    const int cols = rows.empty() ? 1 : static_cast<int>(rows.front().size());
    GridData table(cols, static_cast<int>(rows.size()));
    // A table with no data row gets no fixed row. A header-only table therefore has FixedRows 0,
    // which a sort treats as nothing to do.
    if (table.RowCount() > 1)
        table.SetFixedRows(1);
    if (table.ColCount() > 1)
        table.SetFixedCols(1);
    // Cells are written by (col, row), the grid's own argument order, and each row is written for
    // its own length.
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        for (int col = 0; col < static_cast<int>(rows[row].size()); ++col)
            table.SetCell(col, row, rows[row][col]);
    return table;
}

// Everything a project load or a sort may change.
struct TableState {
    int Cols = 0;
    int Rows = 0;
    int FixedRows = 0;
    int FixedCols = 0;
    std::vector<QStringList> Cells; // by row
    bool operator==(const TableState&) const = default;
};

// Takes the header row along with the data rows and leaves row tags out. A tag that moves on its
// own goes unnoticed here, so tags need their own checks.
inline TableState StateOf(const GridData& table)
{
    TableState state{table.ColCount(), table.RowCount(), table.FixedRows(), table.FixedCols(), {}};
    for (int row = 0; row < table.RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < table.ColCount(); ++col)
            cells << table.Cell(col, row);
        state.Cells.push_back(cells);
    }
    return state;
}

inline QStringList Column(const GridData& table, int col)
{
    QStringList texts;
    // Starts below the fixed rows, so the header text never appears in the list.
    for (int row = table.FixedRows(); row < table.RowCount(); ++row)
        texts << table.Cell(col, row);
    return texts;
}

// Prints, for example, "6x3 fixed 1/1", then one indented line per row with its cells joined by
// '|'.
inline void PrintTo(const TableState& state, std::ostream* os)
{
    *os << state.Cols << "x" << state.Rows << " fixed " << state.FixedCols << "/" << state.FixedRows;
    for (const QStringList& row : state.Cells)
        *os << "\n  " << row.join(QLatin1Char('|')).toStdString();
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "[" << list.join(QStringLiteral(", ")).toStdString() << "]";
}
