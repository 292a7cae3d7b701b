#pragma once
// tlm-cli's samples and protocols: `journal sample add NAME [filters]
// [fields]`, `journal sample list`, `journal protocol NAME -o FILE.pdf`.
// Messages on standard error, results on standard output.

#include "cli/CliArguments.h"

class Journal;

// ceOk; ceJournal where the journal refuses (a taken name, no such sample);
// ceBadFile where the protocol cannot be written.
int RunSampleCommand(const CliOptions& options, Journal& journal);

// A protocol draws text: the command line that asks for one needs Qt Gui's
// application object (on the offscreen platform; no display is needed).
bool CliNeedsPainting(const QStringList& arguments);
