/*
 * Copies each entry's measurement, keeping the entries' order, into a new archive marked as coming
 * from the journal.
 */
#include "journal/JournalArchive.h"

#include "journal/Journal.h"

Archive ArchiveOfEntries(const std::vector<JournalEntry>& entries)
{
    Archive archive;
    archive.Source = ArchiveSource::Journal;
    archive.Taken.reserve(entries.size());
    for (const JournalEntry& entry : entries)
        archive.Taken.push_back(entry.Taken);
    return archive;
}
