#pragma once
// tlm-cli's samples and protocols, on the journal the command line names:
// `journal sample add NAME [filters] [fields]`, `sample set NAME [fields]`,
// `sample list`, `sample show NAME`, `sample exclude|include NAME --ids …
// --reason TEXT`, `journal protocol NAME -o FILE.pdf` (a draft), and the
// reports issued: `journal protocol issue`, `get`, `verify`, `list`.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// A sample of the filter's measurements with the fields given; ceJournal for
// a name already taken, a field the journal refuses or a meter the register
// lacks.
int AddSample(const CliOptions& options, CliOutput& out);

// The fields given, over the sample's; ceJournal for no such sample, a field
// the journal refuses or a meter the register lacks.
int SetSampleFields(const CliOptions& options, CliOutput& out);

// Each sample: its fields and figures, one line each, or JSON with --json.
int ListSamples(const CliOptions& options, CliOutput& out);

// The sample's fields, figures, Grubbs' test and members with their marks,
// as text or JSON; ceJournal for no such sample.
int ShowSample(const CliOptions& options, CliOutput& out);

// The measurements --ids names out of the sample's figures, or back in,
// with the reason; ceJournal for no such sample or a measurement not in it.
int ExcludeSampleMeasurements(const CliOptions& options, CliOutput& out);
int IncludeSampleMeasurements(const CliOptions& options, CliOutput& out);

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
