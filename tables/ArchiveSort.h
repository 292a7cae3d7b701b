#pragma once
// The header-click sort of the archive table. Keys are taken from every data row
// before any row moves, so a cell that does not convert leaves the table as it was.

#include "platform/GridData.h"

#include <QString>

#include <cstdint>
#include <vector>

// TMyData — the sort record: one per data row while a sort runs.
struct TMyData {
    std::int32_t Row; // table row the record was taken from
    QString Text;     // cell text, for columns compared as text
    std::int32_t Key; // integer key, for columns compared as numbers
};

// Direction of the last header-click sort; one for the whole table.
extern std::int32_t SortDirection;

// 0 becomes 1, 1 becomes -1, anything else 1: two clicks sort up, then down.
void FlipSortDirection();

// What a sort did besides ordering: how many of its segments were merge sorted
// because its quicksort had spent far more than any table a meter or this
// program writes asks of it (keys set against its pivot rule). 0 means equal
// keys are in the quicksort's own order; otherwise only their order within
// those segments may differ.
struct SortReport {
    int MergeSortedSegments = 0;
};

// Sorts the rows below the fixed rows by `column`: direction > 0 ascending,
// < 0 descending, 0 nothing. The column's rule follows the table's layout
// (five columns: the new meter's, otherwise the old one's). Throws EConvertError naming
// the text when a cell does not convert; the table is then unchanged.
SortReport SortByColumn(GridData& table, int column, int direction);

// The order the header-click sort gives these keys: item i of Order is the
// index of the key that goes to place i. Direction > 0 ascending, otherwise
// descending.
struct KeyOrder {
    std::vector<std::int32_t> Order;
    int MergeSortedSegments = 0; // as in SortReport
};
KeyOrder SortedKeyOrder(const std::vector<std::int32_t>& keys, int direction);
