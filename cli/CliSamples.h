#pragma once
// tlm-cli's samples and protocols, on the journal the command line names:
// `journal sample add NAME [filters] [fields]`, `journal sample list`,
// `journal protocol NAME -o FILE.pdf` (a draft), and the reports issued:
// `journal protocol issue`, `get`, `verify`, `list`.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// A sample of the filter's measurements; ceJournal for a name already taken.
int AddSample(const CliOptions& options, CliOutput& out);

// Each sample: its fields and figures, one line each.
int ListSamples(const CliOptions& options, CliOutput& out);

// The sample's test protocol as PDF; ceJournal for no such sample, ceBadFile
// where the file cannot be written.
int WriteProtocol(const CliOptions& options, CliOutput& out);

// `journal protocol issue NAME`: the number and revision on standard output,
// the copy into -o's file once issued; ceJournal for what issuing refuses.
int IssueProtocol(const CliOptions& options, CliOutput& out);
// `journal protocol get NUMBER [--revision N] -o FILE.pdf`: byte for byte.
int GetProtocol(const CliOptions& options, CliOutput& out);
// `journal protocol verify NUMBER [--revision N] FILE.pdf`: ceOk when the file
// is that revision byte for byte, ceJournal when not.
int VerifyProtocol(const CliOptions& options, CliOutput& out);
// `journal protocol list [NAME]`: one line per revision issued.
int ListProtocols(const CliOptions& options, CliOutput& out);
