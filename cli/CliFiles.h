#pragma once
// tlm-cli's commands on a project file: `convert` into another table file or
// JSON, `stats` its statistics by material.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

int Convert(const CliOptions& options, CliOutput& out);

// The statistics window's table, one material a line (or JSON, or ISO
// forms); the notes on rows left out on standard error.
int Statistics(const CliOptions& options, CliOutput& out);
