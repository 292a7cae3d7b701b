/*
 * Turns the command line into one command's run and its exit status. RunCli parses the arguments
 * and sets the global interface language Lang before anything is said, so every message, the parse
 * error included, is in the chosen language. RunCommand then switches on the command, and the
 * journal command goes one level further through RunJournalCommand, which hands whole groups of
 * subcommands to the history and check modules. A single CliOutput made in RunCli carries every
 * result and message, so the read-only replacement setting made before the command applies to
 * every write it does.
 */
#include "cli/CliDispatcher.h"

#include "cli/CliArguments.h"
#include "cli/CliChecks.h"
#include "cli/CliFiles.h"
#include "cli/CliHistory.h"
#include "cli/CliJournal.h"
#include "cli/CliLaboratory.h"
#include "cli/CliMeter.h"
#include "cli/CliOutput.h"
#include "cli/CliSamples.h"
#include "cli/CliTexts.h"
#include "platform/FileReplacement.h"

#ifndef TLM_CLI_VERSION
// Used only when the build does not define TLM_CLI_VERSION; the version command then prints
// "tlm-cli unknown".
#define TLM_CLI_VERSION "unknown"
#endif

namespace {

// Withdraw, put-back, verify, grant and history share RunHistoryCommand, and the reference, check
// and control chart subcommands share RunCheckCommand; each switches on journalCommand again to
// pick its own work.
int RunJournalCommand(const CliOptions& options, CliOutput& out)
{
    switch (options.journalCommand) {
    case JournalCommand::Import:
        return ImportIntoJournal(options, out);
    case JournalCommand::List:
        return ListJournal(options, out);
    case JournalCommand::Stats:
        return StatisticsOfJournal(options, out);
    case JournalCommand::Export:
        return ExportJournal(options, out);
    case JournalCommand::Withdraw:
    case JournalCommand::PutBack:
    case JournalCommand::Verify:
    case JournalCommand::Grant:
    case JournalCommand::History:
        return RunHistoryCommand(options, out);
    case JournalCommand::Check:
        return CheckJournal(options, out);
    case JournalCommand::Note:
        return NoteInJournal(options, out);
    case JournalCommand::Send:
        return SendWaitingToJournal(options, out);
    case JournalCommand::SampleAdd:
        return AddSample(options, out);
    case JournalCommand::SampleSet:
        return SetSampleFields(options, out);
    case JournalCommand::SampleList:
        return ListSamples(options, out);
    case JournalCommand::SampleShow:
        return ShowSample(options, out);
    case JournalCommand::SampleExclude:
        return ExcludeSampleMeasurements(options, out);
    case JournalCommand::SampleInclude:
        return IncludeSampleMeasurements(options, out);
    case JournalCommand::Protocol:
        return WriteProtocol(options, out);
    case JournalCommand::ProtocolIssue:
        return IssueProtocol(options, out);
    case JournalCommand::ProtocolGet:
        return GetProtocol(options, out);
    case JournalCommand::ProtocolVerify:
        return VerifyProtocol(options, out);
    case JournalCommand::ProtocolList:
        return ListProtocols(options, out);
    case JournalCommand::ReferenceAdd:
    case JournalCommand::ReferenceSet:
    case JournalCommand::ReferenceList:
    case JournalCommand::CheckAdd:
    case JournalCommand::Checks:
    case JournalCommand::ControlChart:
        return RunCheckCommand(options, out);
    }
    // Reached only when journalCommand holds a value no case names, since every case returns.
    return ceFailure;
}

int RunCommand(const CliOptions& options, CliOutput& out)
{
    switch (options.command) {
    case CliCommand::Help:
        return out.Result(UsageText(options.language).toUtf8());
    case CliCommand::Version:
        // The adjacent literals join at compile time into one line ending in a line feed, written
        // as the result on standard output.
        return out.Result(QByteArrayLiteral("tlm-cli " TLM_CLI_VERSION "\n"));
    case CliCommand::Read:
        return ReadArchive(options, out);
    case CliCommand::Convert:
        return Convert(options, out);
    case CliCommand::Materials:
        return ReadMaterials(options, out);
    case CliCommand::SetClock:
        return SetClock(options, out);
    case CliCommand::Screenshot:
        return Screenshot(options, out);
    case CliCommand::Stats:
        return Statistics(options, out);
    case CliCommand::Journal:
        return RunJournalCommand(options, out);
    case CliCommand::Laboratory:
        return RunLaboratoryCommand(options, out);
    }
    return ceFailure;
}

} // namespace

int RunCli(const QStringList& arguments)
{
    CliOutput out;
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.options) {
        // No options were produced, so the language is taken from the error itself, which lets the
        // message come out in the language the arguments asked for.
        Lang = parsed.error.language;
        out.Say(QStringLiteral("tlm-cli: ") + parsed.error.Message());
        // A command line that cannot run is always status 2, with the hint on how to get the usage
        // text.
        return out.Fail(ceUsage, Tr(CliTexts::UsageHint));
    }
    const CliOptions& options = *parsed.options;
    Lang = options.language;
    // Only with --force and an output file is CliOutput told, before the command runs, whether
    // that file may be replaced though read-only.
    if (options.force && !options.output.isEmpty())
        out.SetReadOnlyOutput(ReadOnlyReplacementAllowed(options.output));
    const int code = RunCommand(options, out);
    // The force hint is added only after a file failure without --force whose output names a
    // read-only target; the command's own status is still returned unchanged.
    if (code == ceBadFile && !options.force && !options.output.isEmpty() && IsReadOnlyTarget(options.output))
        out.Say(Tr(CliTexts::ForceHint));
    return code;
}
