#pragma once
// tlm-cli and the journal: what `read` adds to it, and `journal import`,
// `list`, `stats`, `export` (and, through CliHistory, the record of changes).
// Messages on standard error, results on standard
// output.

#include "cli/CliArguments.h"
#include "journal/Journal.h"
#include "platform/GridData.h"
#include "tables/ArchiveStatistics.h"
#include "tables/Measurement.h"

// The measurements of a read (straight from its records, with the meter's
// version text as their provenance), added to the journal named by --journal,
// TLM_JOURNAL, the window's settings or the default; "N новых, M уже в
// журнале" on standard error. Nothing with --no-journal. ceOk, or ceJournal
// with the journal's message.
int AddReadToJournal(const CliOptions& options, const Measurements& measurements, const QString& meterVersion);

// The filters of the command line (--material, --from, --to, --min, --max,
// --text, --ids).
JournalFilter JournalFilterOf(const CliOptions& options);

// The journal's figures in the form of the statistics of a table.
MaterialStatistics StatisticsOf(const JournalFigures& figures, const QString& material);

// journal import|list|stats|export|withdraw|put-back|verify|grant|history|sample|protocol.
int RunJournalCommand(const CliOptions& options);
