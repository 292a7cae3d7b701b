#pragma once
// tlm-cli's laboratory: `lab show [--json]`, `lab set --name … --address …
// --accreditation … --checked-by … --head … --method … --check-interval DAYS
// [--reason TEXT]` and its register of meters, `lab meter add|set VERSION
// [--serial … --certificate … --valid-until DATE --error-limit PERCENT]`,
// `lab meter list [--json]`. Kept in the journal, so every PC of a shared
// journal prints the same header; each change writes its history entry.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"

// ceOk; ceJournal where the journal cannot be opened or refuses the change
// (a meter added twice, a meter set that is not registered, an error limit
// out of its bounds).
int RunLaboratoryCommand(const CliOptions& options, CliOutput& out);
