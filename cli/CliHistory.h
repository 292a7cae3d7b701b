#pragma once
// tlm-cli and the journal's record of changes: `journal withdraw` (and its
// old name `remove`) and `put-back` with their reason, `verify`, `grant`,
// `history`. Messages on standard error, results on standard output.

#include "cli/CliArguments.h"

class Journal;

// ceOk; ceJournal where the journal refuses, or where verify finds something
// that does not match its history (the message names it).
int RunHistoryCommand(const CliOptions& options, Journal& journal);
