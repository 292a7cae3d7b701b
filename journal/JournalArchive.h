#pragma once
// The journal's entries as a typed archive (tables/Archive.h): the journal
// window's rows for the main window's archive table, its statistics, chart
// and exports, and tlm-cli's lists and exports. Its table is the archive
// table of the same measurements (ArchiveTableOf, tables/ArchiveTable.h).

#include "tables/Archive.h"

#include <vector>

struct JournalEntry;

// The entries' measurements in their order, each material in the current
// language where the journal knows it, else in the other; Source Journal.
Archive ArchiveOfEntries(const std::vector<JournalEntry>& entries);
