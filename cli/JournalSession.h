#pragma once
// The journal a tlm-cli command line names (--journal, TLM_JOURNAL, the
// window's setting, the default file), its filters, and its refusals said:
// what the journal's commands and `read` share.

#include "cli/CliArguments.h"
#include "cli/CliOutput.h"
#include "journal/Journal.h"
#include "journal/JournalQueue.h"
#include "tables/ArchiveStatistics.h"
#include "tables/Measurement.h"

#include <functional>

// work on the journal the options name, with the laboratory older versions
// kept in the settings taken in; a journal that cannot be opened or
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

// An addition to the journal the options name, the additions waiting for it
// in the queue first (JournalQueue.h); a journal whose server cannot be
// reached keeps it in the queue and says so. ceOk, or ceJournal with the
// journal's message. file: the file it came from, said before its count;
// queued: set when the addition went into the queue.
int AddToChosenJournal(const CliOptions& options, const Measurements& measurements, const JournalProvenance& source,
                       const QString& file, CliOutput& out, bool* queued = nullptr);

// What a sending of the queue did: the counts of what it sent, and each
// journal that could not take its additions.
void SaySent(const SendOutcome& sent, CliOutput& out);

// The measurements of a read (straight from its records, with the meter's
// version text as their provenance) added to the journal; nothing with
// --no-journal. ceOk, or ceJournal with the journal's message.
int AddReadToJournal(const CliOptions& options, const Measurements& measurements, const QString& meterVersion,
                     CliOutput& out);
