/*
 * Runs convert and stats on one project file. Each loads the file into a GridData through
 * LoadProjectFile, which turns the loader's exceptions into exit statuses, and then writes the
 * table, its measurements as JSON, or its statistics by material.
 */
#include "cli/CliFiles.h"

#include "cli/MeasurementOutput.h"
#include "cli/TableOutput.h"
#include "output/statistics/StatisticsText.h"
#include "tables/ArchiveStatistics.h"
#include "tables/ProjectFile.h"

namespace {

// --iso selects the ISO form of measured cells; without it they keep the desktop form.
MeasuredTextForm FormOf(const CliOptions& options)
{
    return options.iso ? MeasuredTextForm::Iso : MeasuredTextForm::Desktop;
}

// The project file named on the command line; what is wrong with it said.
int LoadProjectFile(const QString& fileName, GridData& table, CliOutput& out)
{
    // A file plainly of another kind, such as a workbook, is a usage error (2); any other
    // ProjectFileError means the file is missing or damaged (6).
    try {
        LoadProject(table, fileName);
    } catch (const ProjectFileOfAnotherKind& error) {
        return out.Fail(ceUsage, error.Message());
    } catch (const ProjectFileError& error) {
        return out.Fail(ceBadFile, error.Message());
    }
    return ceOk;
}

} // namespace

int Convert(const CliOptions& options, CliOutput& out)
{
    GridData table(6, 2);
    if (const int code = LoadProjectFile(options.input, table, out); code != ceOk)
        return code;
    // With --json the measurements go as JSON to the output file or standard output, and the
    // table-file writer is skipped.
    if (options.json)
        return out.Deliver(MeasurementsJson(MeasurementsOfTable(table)), options.output);
    return WriteTableFile(table, options.output, FormOf(options), out);
}

int Statistics(const CliOptions& options, CliOutput& out)
{
    GridData table(6, 2);
    if (const int code = LoadProjectFile(options.input, table, out); code != ceOk)
        return code;
    const ArchiveStatistics statistics = ComputeArchiveStatistics(table);
    if (options.json)
        return out.Result(StatisticsJson(statistics));
    int code = ceOk;
    if (options.iso) {
        code = out.Result(IsoStatisticsText(statistics));
    } else {
        QStringList lines{MaterialStatisticsHeaders().join(QLatin1Char('\t'))};
        for (const MaterialStatistics& material : statistics.Materials)
            lines << MaterialStatisticsCells(material).join(QLatin1Char('\t'));
        code = out.Lines(lines);
    }
    // Notes on left-out rows go to standard error after the result, in both text forms; the JSON
    // form returns before reaching them.
    for (const QString& note : LeftOutNotes(statistics))
        out.Say(note);
    return code;
}
