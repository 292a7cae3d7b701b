#pragma once
// The clipboard's HTML form of the same cells the plain text carries, for
// spreadsheets, which paste HTML tables cell by cell: one field per cell, no
// alignment, and every number (record numbers, values) carried as a number
// whatever the desktop's decimal separator, while the cell still shows the
// table's text.

#include "platform/GridData.h"

#include <QString>

// Every row, header included.
QString WholeTableHtml(const GridData& grid);

// The cells of the rectangle, both ends included, without the header.
QString SelectionHtml(const GridData& grid, const GridRect& selection);
