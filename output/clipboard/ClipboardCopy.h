#pragma once
// The Edit menu's copy commands and the table's Ctrl+C: the archive table, or
// the selected block, on the system clipboard as plain text.

#include "platform/GridData.h"

#include <Qt>

// Whole table with alignment tabs. An empty table shows "the table is empty"
// and leaves the clipboard alone.
void ACopyTableExecute(const GridData& grid);
// The selected block, plain. Same guard.
void ACopyBlockTableExecute(const GridData& grid);

// Ctrl+C, by the key's place on the keyboard (Latin C or Cyrillic Es).
bool IsTableCopyKey(int key, Qt::KeyboardModifiers modifiers);

// Ctrl+C in the table: a single selected cell copies the whole table, a larger
// selection copies the block. Returns whether the key was taken.
bool StringGrid1KeyDown(const GridData& grid, int key, Qt::KeyboardModifiers modifiers);
