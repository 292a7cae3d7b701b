/*
 * Runs the dialect's whole-journal integrity check inside a read, returning the problems found and
 * a description of what was checked.
 */
#include "journal/JournalIntegrity.h"

#include "journal/Journal.h"
#include "journal/JournalConnection.h"

JournalIntegrity CheckJournal(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        JournalIntegrity integrity;
        integrity.Problems = c.Dialect.IntegrityProblems(c, integrity.Checked);
        return integrity;
    });
}
