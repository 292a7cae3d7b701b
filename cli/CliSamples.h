#pragma once
// tlm-cli's samples and protocols, on the journal the command line names:
// `journal sample add NAME [filters] [fields]`, `journal sample list`,
// `journal protocol NAME -o FILE.pdf`.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// A sample of the filter's measurements; ceJournal for a name already taken.
int AddSample(const CliOptions& options, CliOutput& out);

// Each sample: its fields and figures, one line each.
int ListSamples(const CliOptions& options, CliOutput& out);

// The sample's test protocol as PDF; ceJournal for no such sample, ceBadFile
// where the file cannot be written.
int WriteProtocol(const CliOptions& options, CliOutput& out);
