/*
 * Builds the journal's table from its entries: the archive table of the same measurements, with
 * one column added after the last for the notes.
 */
#include "journal/JournalTable.h"

#include "journal/Journal.h"
#include "journal/JournalArchive.h"
#include "tables/ArchiveTable.h"
#include "texts/Language.h"

namespace {
const TextPair NotesHeader = {QStringLiteral("Примечание"), QStringLiteral("Notes")};
} // namespace

GridData JournalTableOf(const std::vector<JournalEntry>& entries)
{
    GridData table = ArchiveTableOf(ArchiveOfEntries(entries).Taken);
    const int notes = table.ColCount();
    table.SetColCount(notes + 1);
    table.SetCell(notes, 0, Tr(NotesHeader));
    // Row 0 holds the header, so entry i goes to row i + 1.
    for (size_t i = 0; i < entries.size(); ++i)
        table.SetCell(notes, static_cast<int>(i) + 1, entries[i].Notes);
    return table;
}
