#pragma once
// The Edit menu's copy commands and the table's Ctrl+C: the archive table, or
// the selected block, on the system clipboard as plain text.

#include "platform/GridData.h"

#include <Qt>

class PlatformServices;

// Whole table with alignment tabs. An empty table shows "the table is empty"
// (a box of services) and leaves the clipboard alone.
void ACopyTableExecute(PlatformServices& services, const GridData& grid);
// The selected block, plain. Same guard.
void ACopyBlockTableExecute(PlatformServices& services, const GridData& grid);

// Ctrl+C, by the key's place on the keyboard (Latin C or Cyrillic Es).
bool IsTableCopyKey(int key, Qt::KeyboardModifiers modifiers);

// Ctrl+C in the table: a single selected cell copies the whole table, a larger
// selection copies the block. Returns whether the key was taken.
bool StringGrid1KeyDown(PlatformServices& services, const GridData& grid, int key, Qt::KeyboardModifiers modifiers);
