#pragma once
// tlm-cli's commands with the meter: `read`, `materials`, `set-clock`,
// `screenshot`. Each runs one operation of the exchange worker, with a
// progress line on a terminal, and answers through out.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// The archive: a table file by -o's extension, JSON, or tab-separated text
// on standard output; then added to the journal. ceLinkError when the link
// lost records (what was read is written all the same).
int ReadArchive(const CliOptions& options, CliOutput& out);

// The meter's material table: both names and the values, as text or JSON.
int ReadMaterials(const CliOptions& options, CliOutput& out);

int SetClock(const CliOptions& options, CliOutput& out);

// The display as PNG or BMP, the screenshot window's default colours.
int Screenshot(const CliOptions& options, CliOutput& out);
