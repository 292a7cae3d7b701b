#pragma once
// tlm-cli's command line, without running anything:
//
//   tlm-cli [--lang ru|en] [--timeout SECONDS] COMMAND [ARGUMENTS]
//
// read [-o FILE], convert IN.tl OUT, convert --json IN.tl [OUT], materials,
// set-clock, screenshot OUT.png|OUT.bmp, stats IN.tl, journal
// import|list|stats|export|remove|sample|protocol|note; --journal URL, --no-journal; --help, --version.
// --json goes with read, convert, stats and materials, --iso with read,
// convert and stats. The options may stand anywhere on the line; "--" ends
// them.
// --force goes with the commands that write a file.

#include "texts/Language.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

enum class CliCommand { Help, Version, Read, Convert, Materials, SetClock, Screenshot, Stats, Journal };

// journal import FILE... | list | stats | export -o FILE | remove --ids LIST |
// sample add NAME | sample list | protocol NAME -o FILE.pdf | note --ids LIST TEXT|--clear
enum class JournalCommand { Import, List, Stats, Export, Remove, SampleAdd, SampleList, Protocol, Note };

// What a file name's extension makes of a table written there.
enum class TableFormat { Project, Workbook, Csv };

struct CliOptions {
    CliCommand command = CliCommand::Help;
    QString input;
    QString output; // empty for read and convert --json: standard output
    bool json = false;
    // Tab-separated text and CSV with a decimal point and ISO 8601 dates and
    // times, whatever the desktop.
    bool iso = false;
    bool force = false; // a read-only output file is replaced too
    int timeoutSeconds = 10;
    std::int8_t language = 0; // 0 Russian, 1 English
    // The journal: --journal URL (empty: TLM_JOURNAL, the window's setting
    // or the default), --no-journal for read; journal's own command, files
    // and filters (--material, --from, --to, --min, --max, --text, --ids).
    QString journal;
    bool noJournal = false;
    JournalCommand journalCommand = JournalCommand::List;
    QStringList inputs;
    QString material;
    bool materialGiven = false;
    QDate from;
    QDate to;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    std::optional<QString> text;
    std::vector<qint64> ids; // the journal's own numbers, ranges spelt out
    // journal note: the notes the ids get; --clear, none.
    QString noteText;
    bool clearNotes = false;
    // journal sample add: the sample's name and fields (--sample-id,
    // --operator, --received, --notes; its material is --material's name);
    // journal protocol: its number and laboratory (--number, --lab-name,
    // --lab-address; empty: the settings').
    QString sampleName;
    QString sampleId;
    QString sampleOperator;
    QDate received;
    QString notes;
    QString protocolNumber;
    QString laboratory;
    QString laboratoryAddress;
};

// A command line that cannot run: the text (with %1 for the argument at
// fault) in both languages, and the language asked for so far.
struct CliUsageError {
    TextPair text;
    QString argument;
    std::int8_t language = 0;
    QString Message() const;
};

struct ParsedCommandLine {
    std::optional<CliOptions> options;
    CliUsageError error;
};

// arguments: without the program's own name.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);

// .tl, .xlsx or .xls, .csv (any letter case); nothing for another extension.
std::optional<TableFormat> TableFormatOf(const QString& fileName);

// The usage text in the given language.
QString UsageText(std::int8_t language);

// A protocol draws text: the command line that asks for one needs Qt Gui's
// application object (on the offscreen platform; no display is needed).
bool CliNeedsPainting(const QStringList& arguments);
