/*
 * Runs tlm-cli's meter commands: read, materials, set-clock and screenshot. Each command first
 * calls RunWithProgress with its operation. RunWithProgress runs RunMeterOperation with the
 * --timeout and a progress callback that feeds ProgressLine, says the outcome's warnings, and
 * turns a failed outcome into its message and exit code. The command then shapes SessionResults
 * into its answer. ReadArchive also adds the read to the journal and reports lost records.
 * ReadMaterials builds a GridData through the materials-window code, then prints it as text or
 * JSON.
 */
#include "cli/CliMeter.h"

#include "cli/CliTexts.h"
#include "cli/JournalSession.h"
#include "cli/MeasurementOutput.h"
#include "cli/MeterSession.h"
#include "cli/TableOutput.h"
#include "link/Records.h"
#include "output/screen/ScreenRender.h"
#include "platform/Locale.h"
#include "tables/MaterialsGrid.h"
#include "texts/WorkerTexts.h"

#include <QBuffer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// "Reading the archive: 45% (records: 4000)" on one line of a terminal; a
// pipe or a file gets nothing.
class ProgressLine {
public:
    // The destructor ends a redrawn line, so whatever is said after the operation starts on a line
    // of its own.
    ProgressLine(const TextPair& title, CliOutput& out) : title_(Tr(title)), out_(out) {}
    ~ProgressLine() { out_.EndRedrawn(); }

    // last_ starts at -1, so the first call is drawn even at 0%. After that, a call with an
    // unchanged percent writes nothing, so a callback fired for each record does not flood the
    // terminal. With records 4000 at 45%, the line reads "Reading the archive: 45% (records:
    // 4000)"; with 0 records the count is left out.
    void Show(int percent, std::uint32_t records)
    {
        if (percent == last_ || !out_.MessagesToTerminal())
            return;
        last_ = percent;
        QString line = QStringLiteral("%1: %2%").arg(title_).arg(percent);
        if (records > 0)
            line += QStringLiteral(" (%1)").arg(Tr(CliTexts::Records).arg(records));
        out_.Redraw(line);
    }

private:
    QString title_;
    CliOutput& out_;
    int last_ = -1;
};

// One operation with the meter, its progress on the terminal; what went wrong
// said. ceOk when the results are there.
int RunWithProgress(Operation operation, const TextPair& title, const CliOptions& options, SessionResults& results,
                    CliOutput& out)
{
    // The inner block ends the ProgressLine, and with it the redrawn line, as soon as the
    // operation returns, before any warning or failure is said. settings.progress refers to line,
    // which lives only inside that block.
    SessionOutcome outcome;
    {
        ProgressLine line(title, out);
        SessionSettings settings;
        settings.timeoutSeconds = options.timeoutSeconds;
        settings.progress = [&line](int percent, std::uint32_t records) { line.Show(percent, records); };
        outcome = RunMeterOperation(operation, settings, results);
    }
    for (const QString& warning : outcome.warnings)
        out.Warn(warning);
    // Fail says the outcome's message and returns its code; ceOk returns with nothing said.
    return outcome.code == ceOk ? ceOk : out.Fail(outcome.code, outcome.message);
}

// Both names of each material, then the values the materials window shows.
GridData MaterialsTableOf(const SessionResults& results)
{
    // A new-generation meter's grid is reshaped before FillMaterialsGrid fills it from the
    // materials and both names.
    GridData grid(5, 21);
    if (results.newGeneration)
        ShapeMaterialsGridForNewGeneration(grid);
    FillMaterialsGrid(grid, results.materials.data(), results.newGeneration, results.names);
    return grid;
}

// A cell that TryStrToFloat parses becomes a JSON number; any other cell, an empty one included,
// stays a JSON string instead of turning into 0.
QJsonValue NumberOf(const QString& text)
{
    double value = 0;
    return TryStrToFloat(text, value) ? QJsonValue(value) : QJsonValue(text);
}

// results.names holds two names for each material: index 2k is the Russian name and 2k+1 the
// English one. Material k is row k+1 of the grid. A new-generation meter gives "expected" from
// column 2; an old one gives min, max and power from columns 2, 3 and 4. "number" counts from 1.
QJsonDocument MaterialsJson(const SessionResults& results, const GridData& grid)
{
    static const char* const oldKeys[] = {"min", "max", "power"};
    QJsonArray materials;
    for (int k = 0; k < MaterialCount(results.newGeneration); ++k) {
        QJsonObject material{{QStringLiteral("number"), k + 1},
                             {QStringLiteral("ru"), results.names[static_cast<std::size_t>(2 * k)]},
                             {QStringLiteral("en"), results.names[static_cast<std::size_t>(2 * k + 1)]}};
        if (results.newGeneration)
            material[QStringLiteral("expected")] = NumberOf(grid.Cell(2, k + 1));
        else
            for (int c = 0; c < 3; ++c)
                material[QLatin1String(oldKeys[c])] = NumberOf(grid.Cell(2 + c, k + 1));
        materials.append(material);
    }
    return QJsonDocument(QJsonObject{
        {QStringLiteral("generation"), results.newGeneration ? QStringLiteral("new") : QStringLiteral("old")},
        {QStringLiteral("materials"), materials}});
}

QStringList MaterialsText(const SessionResults& results, const GridData& grid)
{
    QStringList lines{Tr(results.newGeneration ? CliTexts::MaterialsHeaderNew : CliTexts::MaterialsHeaderOld)};
    // One value column for a new-generation meter and three for an old one, matching the four or
    // six columns of the header line chosen above.
    const int values = results.newGeneration ? 1 : 3;
    for (int k = 0; k < MaterialCount(results.newGeneration); ++k) {
        QStringList cells{QString::number(k + 1), results.names[static_cast<std::size_t>(2 * k)],
                          results.names[static_cast<std::size_t>(2 * k + 1)]};
        for (int c = 0; c < values; ++c)
            cells << grid.Cell(2 + c, k + 1);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}

} // namespace

// The steps run in order: the read, the empty-archive notice, the output, the journal addition and
// the lost-records check. The output's failure code wins, then ceLinkError for lost records, then
// the journal's code. For example, a written table with a journal that fails returns the journal's
// code; a written table with 3 lost records returns ceLinkError even when the journal took the
// read.
int ReadArchive(const CliOptions& options, CliOutput& out)
{
    SessionResults results;
    if (const int code = RunWithProgress(opReadArchive, CliTexts::ReadingArchive, options, results, out); code != ceOk)
        return code;
    // A read that lost every record is no empty archive: it says what it lost below.
    if (ArchiveIsEmpty(results.archive) && results.unreadRecords == 0)
        out.Say(Tr(CliTexts::EmptyArchive));
    // On standard output the --iso form is applied through TableInForm, and otherwise the archive
    // is printed as it is; a table file gets the form passed to WriteTableFile.
    const MeasuredTextForm form = options.iso ? MeasuredTextForm::Iso : MeasuredTextForm::Desktop;
    int code = ceOk;
    if (options.json)
        code = out.Deliver(MeasurementsJson(results.measurements), options.output);
    else if (options.output.isEmpty())
        code = out.Result(TabSeparatedText(options.iso ? TableInForm(results.archive, form) : results.archive));
    else
        code = WriteTableFile(results.archive, options.output, form, out);
    // The table is out first: a journal that fails loses no read.
    const int journal = AddReadToJournal(options, results.measurements, results.meterVersion, out);
    // What was read has been written and kept; records the link lost make
    // the read a failure all the same, so a script never takes it for the
    // whole archive.
    if (results.unreadRecords > 0) {
        // The announced count picks the plural form; %1 is the number of unread records and %2 the
        // number announced.
        out.Say(Tr(WorkerTexts::RecordsUnread, results.announcedRecords)
                    .arg(results.unreadRecords)
                    .arg(results.announcedRecords));
        if (code == ceOk)
            code = ceLinkError;
    }
    return code != ceOk ? code : journal;
}

int ReadMaterials(const CliOptions& options, CliOutput& out)
{
    SessionResults results;
    if (const int code = RunWithProgress(opReadMaterials, CliTexts::ReadingMaterials, options, results, out);
        code != ceOk)
        return code;
    const GridData grid = MaterialsTableOf(results);
    // The grid is built once and feeds either the JSON or the text, so both show the same cells.
    return options.json ? out.Json(MaterialsJson(results, grid)) : out.Lines(MaterialsText(results, grid));
}

int SetClock(const CliOptions& options, CliOutput& out)
{
    SessionResults results;
    if (const int code = RunWithProgress(opSetClock, CliTexts::SettingClock, options, results, out); code != ceOk)
        return code;
    // Said only after the operation succeeded; set-clock has no result on standard output.
    out.Say(Tr(WorkerTexts::TimeSet));
    return ceOk;
}

// Renders the display read from the meter and encodes it in memory first, so Deliver replaces the
// -o file only with an image that encoded.
int Screenshot(const CliOptions& options, CliOutput& out)
{
    SessionResults results;
    if (const int code = RunWithProgress(opReadScreen, CliTexts::ReadingScreen, options, results, out); code != ceOk)
        return code;
    // The screenshot window's default colours: black ink on white.
    const ScreenRead& screen = *results.screen;
    TScreenImageOld old = *screen.Old;
    const QImage picture = screen.NewGeneration ? RenderNewScreen(*screen.New)
                                                : RenderOldScreen(old, QColor(Qt::black), QColor(Qt::white));
    // The suffix check ignores case, so ".BMP" also gives BMP; any other suffix, or no -o at all,
    // gives PNG.
    const QByteArray format = QFileInfo(options.output).suffix().toLower() == QLatin1String("bmp") ? "BMP" : "PNG";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encode returns ceFailure without saying anything.
    if (!picture.save(&buffer, format.constData()))
        return ceFailure;
    return out.Deliver(bytes, options.output);
}
