#pragma once
// The texts the Edit menu puts on the clipboard: tab-separated lines, each ended
// by CR LF. Plain functions over the grid so they are checked without a window.

#include "platform/GridData.h"

#include <QString>

// Nothing to copy when the first record's field after the number is empty.
bool ClipboardTableIsEmpty(const GridData& grid);

// Every row, header included. Extra tabs line the columns up in a text view:
// the date, time and range headers get one more tab, and a cell shorter than a
// header of eight or more characters gets header-length / 8 more.
QString WholeTableText(const GridData& grid);

// The cells of the rectangle, both ends included, without alignment or header.
QString SelectionText(const GridData& grid, const GridRect& selection);
