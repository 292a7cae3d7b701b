#pragma once
// tlm-cli's checks of the meters on reference materials: `journal reference
// add|set NAME`, `reference list [--json]`, `journal check add NAME
// --reference REF --meter VERSION [filters]`, `journal checks [--meter
// VERSION] [--reference NAME] [--json]` (with what the register's meters need
// today on standard error), `journal control-chart --meter VERSION
// --reference NAME -o FILE.pdf|FILE.svg|FILE.png`. Messages on standard error,
// results on standard output.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// ceOk; ceJournal where the journal refuses (a taken or unknown name, a
// meter not in the register, a reference that cannot be one); ceBadFile
// where the chart cannot be written.
int RunCheckCommand(const CliOptions& options, CliOutput& out);
