#pragma once
// The journal a tlm-cli command line names (--journal, TLM_JOURNAL, the
// window's setting, the default file), its filters, and its refusals said:
// what the journal's commands and `read` share.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "journal/Journal.h"
#include "tables/ArchiveStatistics.h"
#include "tables/Measurement.h"

#include <functional>

// work on the journal the options name; a journal that cannot be opened or
// refuses a change is said (for a file that cannot be one, with a free file
// beside it to go on with) and the status is ceJournal.
int WithJournal(const CliOptions& options, CliOutput& out, const std::function<int(Journal&)>& work);

// The filters of the command line (--material, --from, --to, --min, --max,
// --text, --ids).
JournalFilter JournalFilterOf(const CliOptions& options);

// The journal's figures in the form of the statistics of a table.
MaterialStatistics StatisticsOf(const JournalFigures& figures, const QString& material);

// "N новых, M уже в журнале" (after "FILE: " when a file is named), and the
// rows the journal could not know a measurement by: never dropped silently.
void SayImportCount(const ImportCount& count, const QString& file, CliOutput& out);

// The measurements of a read (straight from its records, with the meter's
// version text as their provenance) added to the journal; nothing with
// --no-journal. ceOk, or ceJournal with the journal's message.
int AddReadToJournal(const CliOptions& options, const Measurements& measurements, const QString& meterVersion,
                     CliOutput& out);
