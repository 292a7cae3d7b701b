#include "cli/CliDispatcher.h"

#include "cli/CliArguments.h"
#include "cli/CliFiles.h"
#include "cli/CliJournal.h"
#include "cli/CliMeter.h"
#include "cli/CliOutput.h"
#include "cli/CliSamples.h"
#include "cli/CliTexts.h"
#include "platform/FileReplacement.h"

#ifndef TLM_CLI_VERSION
#define TLM_CLI_VERSION "unknown"
#endif

namespace {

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
    case JournalCommand::Remove:
        return RemoveFromJournal(options, out);
    case JournalCommand::Note:
        return NoteInJournal(options, out);
    case JournalCommand::SampleAdd:
        return AddSample(options, out);
    case JournalCommand::SampleList:
        return ListSamples(options, out);
    case JournalCommand::Protocol:
        return WriteProtocol(options, out);
    }
    return ceFailure;
}

int RunCommand(const CliOptions& options, CliOutput& out)
{
    switch (options.command) {
    case CliCommand::Help:
        return out.Result(UsageText(options.language).toUtf8());
    case CliCommand::Version:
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
    }
    return ceFailure;
}

} // namespace

int RunCli(const QStringList& arguments)
{
    CliOutput out;
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.options) {
        Lang = parsed.error.language;
        out.Say(QStringLiteral("tlm-cli: ") + parsed.error.Message());
        return out.Fail(ceUsage, Tr(CliTexts::UsageHint));
    }
    const CliOptions& options = *parsed.options;
    Lang = options.language;
    if (options.force && !options.output.isEmpty())
        out.SetReadOnlyOutput(ReadOnlyReplacementAllowed(options.output));
    const int code = RunCommand(options, out);
    if (code == ceBadFile && !options.force && !options.output.isEmpty() && IsReadOnlyTarget(options.output))
        out.Say(Tr(CliTexts::ForceHint));
    return code;
}
