#pragma once
// tlm-cli's command line, without running anything:
//
//   tlm-cli [--lang ru|en] [--timeout SECONDS] COMMAND [ARGUMENTS]
//
// read [-o FILE], convert IN.tl OUT, convert --json IN.tl [OUT], materials,
// set-clock, screenshot OUT.png|OUT.bmp, stats IN.tl, journal
// import|list|stats|export|withdraw|put-back|verify|grant|history|note|sample|protocol,
// lab show|set|meter; --journal URL, --no-journal; --help, --version.
// --json goes with read, convert, stats and materials, --iso with read,
// convert and stats. The options may stand anywhere on the line; "--" ends
// them.
// --force goes with the commands that write a file.

#include "texts/Language.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

enum class CliCommand { Help, Version, Read, Convert, Materials, SetClock, Screenshot, Stats, Journal, Laboratory };

// journal import FILE... | list | stats | export -o FILE | check | withdraw --ids LIST --reason TEXT (remove: the
// same) | put-back --ids LIST --reason TEXT | verify | grant LOGIN reader|technician|head |
// history [--ids LIST | --sample NAME] [--json] |
// sample add NAME | sample set NAME | sample list | sample show NAME |
// sample exclude NAME --ids LIST --reason TEXT | sample include NAME --ids
// LIST --reason TEXT | protocol NAME -o FILE.pdf (a draft) |
// protocol issue NAME | protocol get NUMBER | protocol verify NUMBER FILE |
// protocol list [NAME]
// reference add|set NAME | reference list | check add NAME | checks |
// control-chart -o FILE.pdf|FILE.svg|FILE.png | note --ids LIST TEXT|--clear
enum class JournalCommand {
    Import,
    List,
    Stats,
    Export,
    Withdraw,
    PutBack,
    Verify,
    Grant,
    History,
    SampleAdd,
    SampleSet,
    SampleList,
    SampleShow,
    SampleExclude,
    SampleInclude,
    Protocol,
    ProtocolIssue,
    ProtocolGet,
    ProtocolVerify,
    ProtocolList,
    ReferenceAdd,
    ReferenceSet,
    ReferenceList,
    CheckAdd,
    Checks,
    ControlChart,
    Check,
    Note,
    Send,
};

// lab show | set | meter add VERSION | meter set VERSION | meter list
enum class LaboratoryCommand { Show, Set, MeterAdd, MeterSet, MeterList };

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
    // --ids as written: each range first to last (a number is a range of
    // one). Spelt out only once the journal is open and bounds them
    // (ResolveIds), so a range near the largest 64-bit number costs nothing.
    std::vector<std::pair<qint64, qint64>> idRanges;
    QString idsText;
    // The journal's own numbers, ranges spelt out by WithJournal once the
    // journal is open and bounds them.
    mutable std::vector<qint64> ids;
    // journal note: the notes the ids get; --clear, none.
    QString noteText;
    bool clearNotes = false;
    // journal sample add: the sample's name and fields (--sample-id,
    // --operator, --received, --notes; its material is --material's name);
    // journal protocol: a draft's laboratory (--lab-name, --lab-address;
    // empty: the journal's); an issue's --reason and --despite-warnings; the
    // number and --revision (0: the last) a revision is got or checked by,
    // the file checked in inputs.
    QString sampleName;
    QString sampleId;
    QString sampleOperator;
    QDate received;
    QString notes;
    QString laboratory;
    QString laboratoryAddress;
    // The fields a record takes from the line, by option, as typed (a
    // sample's material is --sample-material, else that of --material, which
    // for journal sample add is also the filter; a
    // sample's for journal sample add|set, the laboratory's for lab set, a
    // meter's for lab meter add|set); an empty value clears the field.
    // Numbers and days among them have been checked (CliNumberOf, CliDateOf).
    std::map<QString, QString> fields;
    LaboratoryCommand laboratoryCommand = LaboratoryCommand::Show;
    // lab meter add|set VERSION, or --meter of journal check add, checks and
    // control-chart: the meter's version text as it reports it.
    QString meterVersion;
    bool despiteWarnings = false; // protocol issue: the warnings agreed to
    QString reportNumber;         // protocol get|verify NUMBER
    int revision = 0;             // --revision: 0 for the last
    // --reason: a withdrawal's and putting back's, an exclusion's, an
    // inclusion's, the laboratory's change's, a revision's; journal history:
    // the sample's (--sample); journal grant: the login and its role's word.
    QString reason;
    std::optional<QString> historySample;
    QString grantLogin;
    QString grantRole;
    // journal reference add|set NAME: the reference's name and what is given
    // of its fields (--value, --uncertainty, --certificate, --valid-until);
    // journal check add NAME (sampleName), checks and control-chart: the
    // reference (--reference) and the meter's version text (--meter).
    QString referenceName;
    std::optional<double> certifiedValue;
    std::optional<double> expandedUncertainty;
    std::optional<QString> certificate;
    std::optional<QDate> validUntil;
};

// A number as a person types it, with a point or a comma; an empty text is
// none. False for anything else.
bool CliNumberOf(const QString& text, std::optional<double>& number);
// A day as YYYY-MM-DD or DD.MM.YYYY; an empty text is none (an invalid
// date). False for anything else.
bool CliDateOf(const QString& text, QDate& day);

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

// --ids' ranges spelt out up to the journal's largest number (a range past it
// ends there); none when a number or a range begins past it.
std::optional<std::vector<qint64>> SpeltOutIds(const std::vector<std::pair<qint64, qint64>>& ranges, qint64 largest);

// A protocol draws text: the command line that asks for one needs Qt Gui's
// application object (on the offscreen platform; no display is needed).
bool CliNeedsPainting(const QStringList& arguments);
