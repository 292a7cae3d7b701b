#pragma once
// tlm-cli's journal commands: `journal import`, `list`, `stats`, `export`,
// each on the journal the command line names (JournalSession.h), `note`, and
// `send` (the queue of additions a server missed);
// the record of changes (withdraw, put-back, verify, grant, history) is CliHistory's.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// Project files, workbooks and the program's CSV files; ceBadFile when one
// of them cannot be read (the others are added all the same).
int ImportIntoJournal(const CliOptions& options, CliOutput& out);

// The filter's measurements as `read` prints them (tab-separated, or a file
// with -o), or JSON with --json, each object with the journal's own number.
int ListJournal(const CliOptions& options, CliOutput& out);

// The filter's statistics by material, as `stats` prints a table's.
int StatisticsOfJournal(const CliOptions& options, CliOutput& out);

// The filter's measurements into the file -o names.
int ExportJournal(const CliOptions& options, CliOutput& out);

// The journal checked whole: what was checked and each problem on standard
// output; ceJournal when damaged.
int CheckJournal(const CliOptions& options, CliOutput& out);

// The notes of the measurements --ids names (none with --clear), each change
// in the journal's history; ceFailure where an id is not in the journal.
int NoteInJournal(const CliOptions& options, CliOutput& out);

// The additions waiting in the queue since their journal's server did not
// answer, each to its journal (only --journal's, when given); ceOk when all
// went or none waited, ceJournal while any still waits.
int SendWaitingToJournal(const CliOptions& options, CliOutput& out);
