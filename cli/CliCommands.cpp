/*
 * Carries out tlm-cli's commands once the command line has been parsed. RunCli parses the
 * arguments, sets the global Lang, and passes the options to RunCommand, which dispatches on the
 * command. Meter commands go through RunWithProgress, which runs one meter operation with a
 * terminal progress line and reports its warnings and any failure. Table commands load a project
 * file and write it, through WriteTableFile, as a project, a workbook or CSV depending on the
 * extension. Results reach standard output through PrintResult, which fails rather than drop
 * bytes, while messages go to standard error.
 */
#include "cli/CliCommands.h"

#include "cli/CliJournal.h"
#include "cli/CliTexts.h"
#include "cli/MeasurementOutput.h"
#include "cli/MeterSession.h"
#include "link/Records.h"
#include "output/csv/CsvText.h"
#include "output/screen/ScreenRender.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "output/statistics/StatisticsText.h"
#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "tables/ArchiveStatistics.h"
#include "tables/MaterialsGrid.h"
#include "tables/ProjectFile.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>

#ifndef TLM_CLI_VERSION
// Used when the build does not define the version; the version command then prints "tlm-cli
// unknown".
#define TLM_CLI_VERSION "unknown"
#endif

namespace {

// Flushing after every write keeps progress updates and messages on standard error in the order
// they were made.
void Print(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void Message(const QString& text)
{
    Print(stderr, (text + QLatin1Char('\n')).toUtf8());
}

// What a command prints for its caller: every byte reaches standard output, or
// the command fails with the system's reason (a full disk, a closed pipe),
// never a success with the output lost.
int PrintResult(const QByteArray& bytes)
{
    // Flushes stdio's buffer first, so anything printed through stdout earlier comes before the
    // bytes written directly to the descriptor.
    std::fflush(stdout);
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, static_cast<size_t>(left));
        // A write interrupted by a signal is simply retried.
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes is reported as EIO instead of being retried, so the loop cannot spin
        // forever.
        if (written <= 0) {
            Message(Tr(CliTexts::CannotWriteOutput).arg(SystemErrorText(written < 0 ? errno : EIO, Lang == 0)));
            return ceBadFile;
        }
        // Partial writes continue where they stopped: if 4096 of 10000 bytes are written, the next
        // write starts at offset 4096 with 5904 bytes left.
        at += written;
        left -= written;
    }
    return ceOk;
}

// "Reading the archive: 45% (records: 4000)" on one line of a terminal; a
// pipe or a file gets nothing.
class ProgressLine {
public:
    // shown_ is set only when standard error is a terminal; otherwise Show never prints anything.
    explicit ProgressLine(const TextPair& title) : title_(Tr(title)), shown_(isatty(fileno(stderr)) != 0) {}
    // Ends the line even when the caller leaves early.
    ~ProgressLine() { End(); }

    void Show(int percent, std::uint32_t records)
    {
        // An unchanged percentage is skipped. The leading \r moves back to the start of the line,
        // so each update overwrites the one before.
        if (!shown_ || percent == last_)
            return;
        last_ = percent;
        QString line = QStringLiteral("\r%1: %2%").arg(title_).arg(percent);
        if (records > 0)
            line += QStringLiteral(" (%1)").arg(Tr(CliTexts::Records).arg(records));
        Print(stderr, line.toUtf8());
        started_ = true;
    }

    void End()
    {
        // Adds a newline only if something was drawn. Clearing started_ means the explicit End
        // followed by the destructor's End prints one newline, not two.
        if (started_)
            Print(stderr, "\n");
        started_ = false;
    }

private:
    QString title_;
    bool shown_;
    bool started_ = false;
    // Set to -1 so that the first Show, even at 0%, draws something.
    int last_ = -1;
};

// Warnings are printed whatever the outcome; the failure message is printed only when the code is
// not ceOk.
int Report(const SessionOutcome& outcome)
{
    for (const QString& warning : outcome.warnings)
        Message(Tr(CliTexts::Warning).arg(warning));
    if (outcome.code != ceOk)
        Message(outcome.message);
    return outcome.code;
}

// One operation with the meter, its progress on the terminal; what went wrong
// reported. The exit code: ceOk when the results are there.
int RunWithProgress(Operation operation, const TextPair& title, const CliOptions& options, SessionResults& results)
{
    ProgressLine line(title);
    SessionSettings settings;
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.progress = [&line](int percent, std::uint32_t records) { line.Show(percent, records); };
    const SessionOutcome outcome = RunMeterOperation(operation, settings, results);
    // The progress line is ended before Report, so warnings and errors start on a fresh line.
    line.End();
    return Report(outcome);
}

// The project file named on the command line; what is wrong with it reported.
int LoadProjectFile(const QString& fileName, GridData& table)
{
    // A project file of another kind counts as a usage error (ceUsage); any other ProjectFileError
    // counts as a bad file (ceBadFile).
    try {
        LoadProject(table, fileName);
    } catch (const ProjectFileOfAnotherKind& error) {
        Message(error.Message());
        return ceUsage;
    } catch (const ProjectFileError& error) {
        Message(error.Message());
        return ceBadFile;
    }
    return ceOk;
}

int WriteWorkbook(const GridData& table, const QString& fileName)
{
    // The callback collects the exporter's texts. After a successful export they become warnings;
    // after a failed one they are joined with spaces into a single message.
    QStringList errors;
    ExportServices services{&SpreadsheetServerFactory(),
                            [&errors](const QString& text, const QString&) { errors << text; }};
    // The export of "Save to Excel" itself; an archive without records is
    // written too (its header row), as a script asked for the file.
    if (ExportGridToExcel(table, Tr(MainTexts.ArchiveTitle), fileName, services)) {
        // Cells the workbook could not hold as they were: written, and said.
        for (const QString& note : errors)
            Message(Tr(CliTexts::Warning).arg(note));
        return ceOk;
    }
    Message(Tr(CliTexts::WorkbookFailed).arg(errors.join(QLatin1Char(' ')), QDir::toNativeSeparators(fileName)));
    return ceBadFile;
}

MeasuredTextForm FormOf(const CliOptions& options)
{
    return options.iso ? MeasuredTextForm::Iso : MeasuredTextForm::Desktop;
}

// Bytes for a script: on standard output, or into the file named.
int WriteOut(const QByteArray& bytes, const QString& fileName)
{
    // An empty file name means standard output. Otherwise ReplaceFile gives the writer a temporary
    // name and returns 0 or a system error number.
    if (fileName.isEmpty())
        return PrintResult(bytes);
    const int error = ReplaceFile(fileName, [&](const QString& temporary) { return WriteWholeFile(temporary, bytes); });
    if (error == 0)
        return ceOk;
    Message(Tr(CliTexts::CannotWrite).arg(QDir::toNativeSeparators(fileName), SystemErrorText(error, Lang == 0)));
    return ceBadFile;
}

int ReadArchive(const CliOptions& options)
{
    SessionResults results;
    if (const int code = RunWithProgress(opReadArchive, CliTexts::ReadingArchive, options, results); code != ceOk)
        return code;
    // A read that lost every record brought nothing: a table of empty cells
    // would pass for an archive, so nothing is written or kept.
    if (results.unreadRecords > 0 && results.unreadRecords == results.announcedRecords) {
        Message(Tr(WorkerTexts::RecordsUnread, results.announcedRecords)
                    .arg(results.unreadRecords)
                    .arg(results.announcedRecords));
        return ceLinkError;
    }
    // A read that lost every record is no empty archive: it says what it lost below.
    if (ArchiveIsEmpty(results.archive) && results.unreadRecords == 0)
        Message(Tr(CliTexts::EmptyArchive));
    int code = ceOk;
    // JSON goes to the file or to standard output. Without -o, the table goes to standard output
    // as tab-separated text, in ISO form with --iso. With -o, the extension decides the file
    // format.
    if (options.json)
        code = WriteOut(MeasurementsJson(results.measurements), options.output);
    else if (options.output.isEmpty())
        code = PrintResult(
            TabSeparatedText(options.iso ? TableInForm(results.archive, MeasuredTextForm::Iso) : results.archive));
    else
        code = WriteTableFile(results.archive, options.output, FormOf(options));
    // The table is out first: a journal that fails loses no read.
    const int journal = AddReadToJournal(options, results.measurements, results.meterVersion);
    // What was read has been written and kept; records the link lost make
    // the read a failure all the same, so a script never takes it for the
    // whole archive.
    if (results.unreadRecords > 0) {
        Message(Tr(WorkerTexts::RecordsUnread, results.announcedRecords)
                    .arg(results.unreadRecords)
                    .arg(results.announcedRecords));
        if (code == ceOk)
            code = ceLinkError;
    }
    // A write failure's code takes precedence. Otherwise the journal's code is returned, so a
    // table written correctly but not journalled still fails.
    return code != ceOk ? code : journal;
}

int Convert(const CliOptions& options)
{
    GridData table(6, 2);
    if (const int code = LoadProjectFile(options.input, table); code != ceOk)
        return code;
    // --json turns the loaded table into measurements and writes them to the file or to standard
    // output.
    if (options.json)
        return WriteOut(MeasurementsJson(MeasurementsOfTable(table)), options.output);
    return WriteTableFile(table, options.output, FormOf(options));
}

// Both names of each material, then the values the materials window shows.
GridData MaterialsTableOf(const SessionResults& results)
{
    GridData grid(5, 21);
    // New-generation meters get their grid reshaped before it is filled.
    if (results.newGeneration)
        ShapeMaterialsGridForNewGeneration(grid);
    FillMaterialsGrid(grid, results.materials.data(), results.newGeneration, results.names);
    return grid;
}

// A cell that TryStrToFloat accepts becomes a JSON number; any other cell, including an empty one,
// stays a string.
QJsonValue NumberOf(const QString& text)
{
    double value = 0;
    return TryStrToFloat(text, value) ? QJsonValue(value) : QJsonValue(text);
}

QByteArray MaterialsJson(const SessionResults& results, const GridData& grid)
{
    static const char* const oldKeys[] = {"min", "max", "power"};
    QJsonArray materials;
    // names holds two entries per material, Russian at 2k and English at 2k+1. Material number 3
    // (k = 2), for example, reads names[4] and names[5] and grid row 3.
    for (int k = 0; k < MaterialCount(results.newGeneration); ++k) {
        QJsonObject material{{QStringLiteral("number"), k + 1},
                             {QStringLiteral("ru"), results.names[static_cast<std::size_t>(2 * k)]},
                             {QStringLiteral("en"), results.names[static_cast<std::size_t>(2 * k + 1)]}};
        // New generation: one "expected" value from column 2. Old generation: min, max and power
        // from columns 2 to 4.
        if (results.newGeneration)
            material[QStringLiteral("expected")] = NumberOf(grid.Cell(2, k + 1));
        else
            for (int c = 0; c < 3; ++c)
                material[QLatin1String(oldKeys[c])] = NumberOf(grid.Cell(2 + c, k + 1));
        materials.append(material);
    }
    const QJsonObject root{
        {QStringLiteral("generation"), results.newGeneration ? QStringLiteral("new") : QStringLiteral("old")},
        {QStringLiteral("materials"), materials}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QByteArray MaterialsText(const SessionResults& results, const GridData& grid)
{
    QStringList lines{Tr(results.newGeneration ? CliTexts::MaterialsHeaderNew : CliTexts::MaterialsHeaderOld)};
    // Matches the JSON layout: one value column for the new generation and three for the old.
    const int values = results.newGeneration ? 1 : 3;
    for (int k = 0; k < MaterialCount(results.newGeneration); ++k) {
        QStringList cells{QString::number(k + 1), results.names[static_cast<std::size_t>(2 * k)],
                          results.names[static_cast<std::size_t>(2 * k + 1)]};
        for (int c = 0; c < values; ++c)
            cells << grid.Cell(2 + c, k + 1);
        lines << cells.join(QLatin1Char('\t'));
    }
    // Lines are joined with LF, and a final LF ends the last line.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

int ReadMaterials(const CliOptions& options)
{
    SessionResults results;
    if (const int code = RunWithProgress(opReadMaterials, CliTexts::ReadingMaterials, options, results); code != ceOk)
        return code;
    const GridData grid = MaterialsTableOf(results);
    return PrintResult(options.json ? MaterialsJson(results, grid) : MaterialsText(results, grid));
}

int SetClock(const CliOptions& options)
{
    SessionResults results;
    if (const int code = RunWithProgress(opSetClock, CliTexts::SettingClock, options, results); code != ceOk)
        return code;
    // The confirmation is printed only after the operation has succeeded.
    Message(Tr(WorkerTexts::TimeSet));
    return ceOk;
}

int WritePicture(const QImage& picture, const QString& fileName)
{
    // A .bmp extension, in any letter case, gives BMP; any other extension gives PNG.
    const QByteArray format = QFileInfo(fileName).suffix().toLower() == QLatin1String("bmp") ? "BMP" : "PNG";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded in memory first, so a failed encoding returns ceFailure without
    // touching the target file.
    if (!picture.save(&buffer, format.constData()))
        return ceFailure;
    const int error = ReplaceFile(fileName, [&](const QString& temporary) { return WriteWholeFile(temporary, bytes); });
    if (error == 0)
        return ceOk;
    Message(Tr(CliTexts::CannotWrite).arg(QDir::toNativeSeparators(fileName), SystemErrorText(error, Lang == 0)));
    return ceBadFile;
}

int Screenshot(const CliOptions& options)
{
    SessionResults results;
    if (const int code = RunWithProgress(opReadScreen, CliTexts::ReadingScreen, options, results); code != ceOk)
        return code;
    // The screenshot window's default colours: black ink on white.
    const ScreenRead& screen = *results.screen;
    TScreenImageOld old = *screen.Old;
    // New-generation screens use RenderNewScreen; old ones are drawn in black on white.
    const QImage picture = screen.NewGeneration ? RenderNewScreen(*screen.New)
                                                : RenderOldScreen(old, QColor(Qt::black), QColor(Qt::white));
    return WritePicture(picture, options.output);
}

// The statistics window's table, one material a line, as text for scripts;
// the notes on rows left out go to standard error.
int Statistics(const CliOptions& options)
{
    GridData table(6, 2);
    if (const int code = LoadProjectFile(options.input, table); code != ceOk)
        return code;
    const ArchiveStatistics statistics = ComputeArchiveStatistics(table);
    // --json prints the statistics document and returns immediately, so the left-out notes are not
    // printed.
    if (options.json)
        return PrintResult(StatisticsJson(statistics));
    int code = ceOk;
    if (options.iso) {
        code = PrintResult(IsoStatisticsText(statistics));
    } else {
        QStringList lines{MaterialStatisticsHeaders().join(QLatin1Char('\t'))};
        for (const MaterialStatistics& material : statistics.Materials)
            lines << MaterialStatisticsCells(material).join(QLatin1Char('\t'));
        code = PrintResult((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    // The notes on rows left out go to standard error after the table, whatever the output's exit
    // code.
    for (const QString& note : LeftOutNotes(statistics))
        Message(note);
    return code;
}

int RunCommand(const CliOptions& options)
{
    // A command not listed in this switch falls through to ceFailure.
    switch (options.command) {
    case CliCommand::Help:
        return PrintResult(UsageText(options.language).toUtf8());
    case CliCommand::Version:
        return PrintResult(QByteArrayLiteral("tlm-cli " TLM_CLI_VERSION "\n"));
    case CliCommand::Read:
        return ReadArchive(options);
    case CliCommand::Convert:
        return Convert(options);
    case CliCommand::Materials:
        return ReadMaterials(options);
    case CliCommand::SetClock:
        return SetClock(options);
    case CliCommand::Screenshot:
        return Screenshot(options);
    case CliCommand::Stats:
        return Statistics(options);
    case CliCommand::Journal:
        return RunJournalCommand(options);
    }
    return ceFailure;
}

} // namespace

// Each row becomes its cells joined by tabs and ends with LF, including the last row. Cells are
// written exactly as they are.
QByteArray TabSeparatedText(const GridData& table)
{
    QString text;
    for (int row = 0; row < table.RowCount(); ++row) {
        for (int col = 0; col < table.ColCount(); ++col) {
            if (col > 0)
                text += QLatin1Char('\t');
            text += table.Cell(col, row);
        }
        text += QLatin1Char('\n');
    }
    return text.toUtf8();
}

int WriteTableFile(const GridData& table, const QString& fileName, MeasuredTextForm form)
{
    try {
        // An unrecognised extension is saved as a project file. Any Exception thrown by a writer
        // is reported and yields ceBadFile.
        switch (TableFormatOf(fileName).value_or(TableFormat::Project)) {
        case TableFormat::Project:
            SaveProject(table, fileName);
            return ceOk;
        case TableFormat::Csv:
            SaveCsv(table, fileName, form);
            return ceOk;
        case TableFormat::Workbook:
            return WriteWorkbook(table, fileName);
        }
    } catch (const Exception& error) {
        Message(error.Message());
        return ceBadFile;
    }
    // Reached only if the format is outside the three known values.
    return ceFailure;
}

int RunCli(const QStringList& arguments)
{
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    if (!parsed.options) {
        // When parsing fails, the language gathered so far is used for the error and the usage
        // hint, and the result is ceUsage.
        Lang = parsed.error.language;
        Message(QStringLiteral("tlm-cli: ") + parsed.error.Message());
        Message(Tr(CliTexts::UsageHint));
        return ceUsage;
    }
    const CliOptions& options = *parsed.options;
    Lang = options.language;
    // With --force and an output file, the ReadOnlyReplacementAllowed object stays in scope for
    // the whole of RunCommand.
    std::optional<ReadOnlyReplacementAllowed> forced;
    if (options.force && !options.output.isEmpty())
        forced.emplace(options.output);
    const int code = RunCommand(options);
    // The --force hint appears only for ceBadFile, without --force, when there is an output file
    // that IsReadOnlyTarget reports as read-only.
    if (code == ceBadFile && !options.force && !options.output.isEmpty() && IsReadOnlyTarget(options.output))
        Message(Tr(CliTexts::ForceHint));
    return code;
}
