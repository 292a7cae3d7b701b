#pragma once
// tlm-cli and the journal's record of changes: `journal withdraw` (and its
// old name `remove`) and `put-back` with their reason, `verify`, `grant`,
// `history`. Messages on standard error, results on standard output.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// On the journal the command line names: ceOk; ceJournal where the journal
// refuses, or where verify finds something that does not match its history
// (each thing named on standard output).
int RunHistoryCommand(const CliOptions& options, CliOutput& out);
