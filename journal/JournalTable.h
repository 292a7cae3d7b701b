#pragma once
// The journal's own table of entries, where an output is the journal's and
// not the meter's archive table: the archive table of the same measurements
// with their notes in one more, last, column ("Примечание" / "Notes"). The
// readers of archive tables know it by its third header (the value's, where
// the old meter's layout has its range) and leave the column be.

#include "platform/GridData.h"

#include <vector>

struct JournalEntry;

GridData JournalTableOf(const std::vector<JournalEntry>& entries);
