// The real tlm-cli program under tlm-sim: every exit status against a
// simulated situation, a read's workbook against "Save to Excel" of the same
// archive cell by cell, its project file and text against the archive the
// meter holds, and convert's round trip byte for byte.

#include "cli/TableOutput.h"
#include "link/Records.h"
#include "output/csv/CsvText.h"
#include "output/spreadsheet/SpreadsheetExport.h"
#include "sim/MeterModel.h"
#include "sim/Scenario.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"
#include "tables/ProjectFile.h"
#include "tests/support/CliProcess.h"
#include "texts/MainTexts.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Drives the command-line program end to end: each test starts tlm-cli through RunCli, either
// directly or under tlm-sim, which serves a scenario's simulated meter. Each result is checked
// against a value computed in-process from the same source. ArchiveOfScenario rebuilds a read's
// table from tlmsim::MeterModel, SaveProject and ExportArchive give the expected project bytes and
// workbook, and the journal's own list output checks later journal commands. The in-process
// results depend on the global Lang, so LanguageOfRun sets it for a scope, to match the language
// the child process was given. Fixtures give every test its own temporary folder, and the
// parameterised suites run each test against a new and an old simulated meter, against partial
// reads and against one situation per exit status.
const QString kScenarios = QStringLiteral(TLM_SIM_SCENARIOS);

// tlm-cli with arguments, under tlm-sim serving scenario (with a refusal
// when given), or alone when scenario is empty.
CliRun RunCli(const QString& scenario, const QStringList& arguments, const QString& refusal = {},
              const QString& desktopLocale = {})
{
    // One child process per call; its environment is touched only when a desktop locale is asked
    // for, so other runs inherit the test's own locale.
    QProcess process;
    // Both LANG and LC_ALL are set, since LC_ALL overrides LANG and every LC_* category; setting
    // only LANG could leave the inherited LC_ALL in charge.
    if (!desktopLocale.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), desktopLocale);
        environment.insert(QStringLiteral("LC_ALL"), desktopLocale);
        process.setProcessEnvironment(environment);
    }
    QStringList line;
    // With no scenario the program under test is started directly and takes the arguments
    // unchanged.
    if (scenario.isEmpty()) {
        process.setProgram(QStringLiteral(TLM_CLI));
        line = arguments;
    } else {
        // Under the simulator the command line becomes: optional --refuse with its kind, the
        // scenario path, then "--" and the program with its own arguments, so tlm-sim launches
        // tlm-cli against its simulated meter.
        process.setProgram(QStringLiteral(TLM_SIM));
        if (!refusal.isEmpty())
            line << QStringLiteral("--refuse") << refusal;
        line << scenario << QStringLiteral("--") << QStringLiteral(TLM_CLI) << arguments;
    }
    process.setArguments(line);
    // FinishCliRun gives back the CliRun whose exitCode, out and err the tests check.
    return FinishCliRun(process);
}

// Writes the JSON text as given into the test's folder and returns that path, which ScenarioPath
// hands on to tlm-sim as a scenario file.
QString WriteScenario(const QTemporaryDir& folder, const char* name, const char* json)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(json);
    return path;
}

// The archive table a read of the scenario's meter leaves, as the meter keeps
// it (the old firmware answers record j with record j mod 256), in the
// current language.
GridData ArchiveOfScenario(const QString& scenarioPath)
{
    // The scenario is loaded in-process into the same model the simulator serves, so the expected
    // table comes from the meter's bytes rather than from any program output.
    const tlmsim::MeterModel meter(tlmsim::LoadScenario(scenarioPath.toStdString()));
    const bool isNew = meter.IsNew();
    // Names start from the program's initial table and are then replaced with those in the meter's
    // material table, read in the layout of the meter's generation.
    MaterialNameTable names = InitialMaterialNames();
    TakeMaterialNames(meter.MaterialTable().data(), isNew, names);
    // The record count comes from the meter's index block, decoded for the same generation.
    const std::uint32_t count = IndexBlock::RecordCount(meter.IndexBlock().data(), isNew);
    std::vector<std::uint8_t> records;
    for (std::uint32_t j = 0; j < count; ++j) {
        // On the old generation the index wraps: for j = 300 the bytes of record 44 are fetched.
        // On the new one j is used as is.
        const auto bytes = meter.RecordBytes(static_cast<int>(isNew ? j : j % 256));
        records.insert(records.end(), bytes.begin(), bytes.end());
    }
    // A starting size only; FillArchiveTable fills it from the concatenated records in the current
    // Lang, and the tests read row 0 as the header and row k+1 as record k.
    GridData table(6, 2);
    FillArchiveTable(table, records.data(), count, isNew, names);
    return table;
}

// Every cell of a workbook: type, value, number format, alignment; sheet names
// and column widths.
QJsonObject WorkbookCells(const QString& path)
{
    QProcess reader;
    // Runs the Python workbook reader with --cells on the file. Its JSON on standard output is
    // what gets compared, so two workbooks are equal when every reported cell property and sheet
    // setting matches.
    reader.start(QStringLiteral(TLM_PYTHON3), {QStringLiteral(TLM_WORKBOOK_READER), QStringLiteral("--cells"), path});
    // Waits up to 300000 ms, five minutes. A timeout or a nonzero exit records a failure and
    // returns an empty object, which callers assert against before comparing.
    if (!reader.waitForFinished(300000) || reader.exitCode() != 0) {
        ADD_FAILURE() << "reader failed: " << reader.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not a JSON object also yields an empty object here.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// The workbook "Save to Excel" writes of table: the menu command's own export.
QString ExportLikeTheWindow(const GridData& table, const QString& path)
{
    QStringList errors;
    // The error callback collects every error text the export reports, so a failed export shows
    // why in the expectation's message.
    const ExportServices services{nullptr, [&errors](const QString& text, const QString&) { errors << text; }};
    // Returns the path given, whatever the outcome, so a call can stand inside a comparison; a
    // failed export is already a recorded failure.
    EXPECT_TRUE(ExportArchive(table, path, services)) << errors.join(QLatin1Char(' ')).toStdString();
    return path;
}

// Scoped switch of the global Lang, which FillArchiveTable, SaveProject and the export read. The
// tests pair 0 with "ru" and 1 with "en" when they pass --lang to the child.
class LanguageOfRun {
public:
    // Saves the current value before overwriting it, so nested scopes unwind in order.
    explicit LanguageOfRun(std::int8_t language) : saved_(Lang) { Lang = language; }
    // Restores the saved language even when an ASSERT returns early, so one loop iteration or test
    // cannot leave its language to the next.
    ~LanguageOfRun() { Lang = saved_; }

private:
    std::int8_t saved_;
};

// A scenario of sim/scenarios by name, or one written from its JSON text.
QString ScenarioPath(const QTemporaryDir& folder, const char* scenario)
{
    // Scenario JSON is told apart from a file name by a leading '{'. It is always written to
    // scenario.json, so a second call in the same folder overwrites the first.
    if (scenario[0] == '{')
        return WriteScenario(folder, "scenario.json", scenario);
    // Any other text is taken as a file name inside the simulator's scenario folder.
    return kScenarios + QLatin1Char('/') + QLatin1String(scenario);
}

// The old meter waits 50 ms for every record: a short archive keeps the runs quick.
const char* const kOldMeter = R"({"generation": "old", "generated_records": {"count": 40, "seed": 7}})";

// Parameterised by a scenario, either a file name or inline JSON; each test gets a fresh temporary
// folder that is removed when the test ends.
class CliUnderSim : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir folder;
};

// The same meter read twice by tlm-cli: once into a workbook, once into a
// project file. The project file holds the meter's archive; the workbook is
// cell for cell the one "Save to Excel" makes of that archive, on this desktop
// and in both languages.
TEST_P(CliUnderSim, ReadWritesTheWorkbookTheWindowWouldAndTheArchiveTheMeterHolds)
{
    // The scenario is resolved once; each iteration of the loop below reads the simulated meter
    // afresh through a new tlm-sim process.
    const QString scenario = ScenarioPath(folder, GetParam());
    // Russian first, then English; LanguageOfRun keeps Lang equal to the --lang given to the child
    // so both sides render the same texts.
    for (std::int8_t language : {0, 1}) {
        LanguageOfRun languageScope(language);
        const QString lang = language ? QStringLiteral("en") : QStringLiteral("ru");
        const QString workbook = folder.filePath(QStringLiteral("cli-%1.xlsx").arg(lang));
        const QString project = folder.filePath(QStringLiteral("cli-%1.tl").arg(lang));

        // The two runs put --lang before and after the read command, so both placements of the
        // option are exercised.
        const CliRun toWorkbook = RunCli(scenario, {QStringLiteral("--lang"), lang, QStringLiteral("read"),
                                                    QStringLiteral("-o"), workbook, QStringLiteral("--no-journal")});
        ASSERT_EQ(toWorkbook.exitCode, ceOk) << toWorkbook.err.toStdString();
        // With --no-journal there is no journal summary either, so any text on standard error here
        // is unexpected.
        EXPECT_TRUE(toWorkbook.err.isEmpty())
            << "no progress line when standard error is no terminal: " << toWorkbook.err.toStdString();
        const CliRun toProject =
            RunCli(scenario, {QStringLiteral("read"), QStringLiteral("-o"), project, QStringLiteral("--lang"), lang});
        ASSERT_EQ(toProject.exitCode, ceOk) << toProject.err.toStdString();

        // Built after the runs, under the same Lang, so the project bytes and workbook cells are
        // expected in the language the child used.
        const GridData archive = ArchiveOfScenario(scenario);
        const QString expectedProject = folder.filePath(QStringLiteral("expected.tl"));
        // SaveProject writes the reference file the program's own project output must match byte
        // for byte.
        SaveProject(archive, expectedProject);
        EXPECT_EQ(FileBytes(project), FileBytes(expectedProject)) << lang.toStdString();

        const QString windowWorkbook = ExportLikeTheWindow(archive, folder.filePath(QStringLiteral("window.xlsx")));
        const QJsonObject cells = WorkbookCells(workbook);
        // An empty object means the reader failed, and comparing two empty objects would pass, so
        // this stops the test first.
        ASSERT_FALSE(cells.isEmpty());
        EXPECT_EQ(cells, WorkbookCells(windowWorkbook)) << lang.toStdString();
    }
}

TEST_P(CliUnderSim, ReadWithoutAFilePrintsTheTableAsTabSeparatedText)
{
    const QString scenario = ScenarioPath(folder, GetParam());
    // No --lang is given, so the child runs in its default Russian; the expected text is built
    // under Lang 0 to match.
    const CliRun run = RunCli(scenario, {QStringLiteral("read")});
    ASSERT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    LanguageOfRun russian(0);
    // Standard output must be exactly the tab-separated rendering of the archive, header included.
    EXPECT_EQ(run.out, TabSeparatedText(ArchiveOfScenario(scenario)));
}

// The measurements a read gives as JSON are those of the archive the meter
// holds, straight from its records: numbers, values, moments, both names of
// the material.
TEST_P(CliUnderSim, ReadAsJsonGivesTheMeasurementsOfTheRecords)
{
    const QString scenario = ScenarioPath(folder, GetParam());
    const CliRun run = RunCli(scenario, {QStringLiteral("read"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    // Only the "measurements" array of the top-level object is examined; anything else in the
    // document is ignored.
    const QJsonArray read = QJsonDocument::fromJson(run.out).object()[QStringLiteral("measurements")].toArray();
    LanguageOfRun russian(0);
    // Expected measurements are derived from the rebuilt archive table in Russian, the child's
    // default language.
    const Measurements expected = MeasurementsOfTable(ArchiveOfScenario(scenario));
    // Sizes must match before indexing both lists in step, and an empty archive would make the
    // loop prove nothing.
    ASSERT_EQ(read.size(), static_cast<qsizetype>(expected.size()));
    ASSERT_FALSE(expected.empty());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const QJsonObject m = read.at(static_cast<qsizetype>(k)).toObject();
        const Measurement& e = expected[k];
        // ASSERT rather than EXPECT: once record numbers disagree, the remaining fields of this
        // and later entries would be compared against the wrong measurement.
        ASSERT_EQ(m[QStringLiteral("number")].toInteger(), e.RecordNumber) << k;
        EXPECT_EQ(m[QStringLiteral("material")].toString(), e.Material) << k;
        EXPECT_TRUE(m.contains(QStringLiteral("materialEn"))) << k;
        // The material's index must be present as a JSON number; its value is not compared.
        EXPECT_EQ(m[QStringLiteral("materialIndex")].isDouble(), true) << k;
        EXPECT_EQ(m[QStringLiteral("value")].toDouble(), e.Value) << k;
        // A measurement without a moment must give an empty string, which is what toString yields
        // for an absent or non-string key.
        EXPECT_EQ(m[QStringLiteral("moment")].toString(), e.HasMoment() ? IsoMoment(e.Date, e.Time) : QString()) << k;
        // A range key appears only for measurements that have a range.
        EXPECT_EQ(m.contains(QStringLiteral("rangeLow")), e.HasRange()) << k;
    }
}

TEST_P(CliUnderSim, ReadWithIsoPrintsPointDecimalsAndIsoDates)
{
    const QString scenario = ScenarioPath(folder, GetParam());
    const CliRun run = RunCli(scenario, {QStringLiteral("read"), QStringLiteral("--iso")});
    ASSERT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    LanguageOfRun russian(0);
    // The expected table is the Russian archive converted to the ISO text forms, then rendered
    // exactly as the plain read is.
    const GridData iso = TableInForm(ArchiveOfScenario(scenario), MeasuredTextForm::Iso);
    EXPECT_EQ(run.out, TabSeparatedText(iso));
    // Also checks at least one row directly: a point decimal with exactly four places between
    // tabs, then a year-month-day date, so the forms are proven even if both sides changed alike.
    EXPECT_TRUE(QString::fromUtf8(run.out).contains(
        QRegularExpression(QStringLiteral("\\t\\d+\\.\\d{4}\\t20\\d\\d-\\d\\d-\\d\\d\\t"))));
}

// Every read goes to the journal, each measurement once: a second read, in
// the other language, brings nothing new, nor does the project file of the
// same archive; the journal lists what the meter holds.
TEST_P(CliUnderSim, ReadsAreAddedToTheJournalOnce)
{
    const QString scenario = ScenarioPath(folder, GetParam());
    const QString journal = folder.filePath(QStringLiteral("journal.sqlite"));
    const QString project = folder.filePath(QStringLiteral("journal.tl"));
    // Global options that put every command of this test on the same journal file.
    const QStringList at{QStringLiteral("--journal"), journal};
    const CliRun first = RunCli(scenario, at + QStringList{QStringLiteral("read"), QStringLiteral("-o"), project});
    ASSERT_EQ(first.exitCode, ceOk) << first.err.toStdString();
    // The first read runs in the default Russian and ends standard error with one summary line:
    // the count of new measurements, then the count already present.
    const QRegularExpression russian(QStringLiteral("^(\\d+) новых, (\\d+) уже в журнале\n$"));
    const QRegularExpressionMatch added = russian.match(first.err);
    ASSERT_TRUE(added.hasMatch()) << first.err.toStdString();
    EXPECT_EQ(added.captured(2).toInt(), 0) << "a fresh journal";
    // Kept as the number of measurements the journal should end up listing.
    const int measurements = added.captured(1).toInt();
    EXPECT_GT(measurements, 0);

    // The second read is in English and prints the table to standard output; its summary must
    // report nothing new.
    const CliRun again =
        RunCli(scenario, at + QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("read")});
    ASSERT_EQ(again.exitCode, ceOk) << again.err.toStdString();
    // Every data row of the archive, that is its row count minus the header row, must be reported
    // as already present.
    EXPECT_EQ(again.err,
              QStringLiteral("0 new, %1 already in the journal\n").arg(ArchiveOfScenario(scenario).RowCount() - 1));
    // Importing the project file written by the first read adds nothing. The message is checked
    // only for the ": 0 новых, " part, since it follows the file's name.
    const CliRun imported = RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("import"), project});
    EXPECT_EQ(imported.exitCode, ceOk) << imported.err.toStdString();
    EXPECT_TRUE(imported.err.contains(QStringLiteral(": 0 новых, "))) << imported.err.toStdString();
    // The same archive as the CSV this program writes, on this desktop.
    const QString csv = folder.filePath(QStringLiteral("journal.csv"));
    // The CSV is written with this process's desktop settings, so the import must read back
    // whatever separator and forms that desktop produces.
    ASSERT_EQ(RunCli({}, {QStringLiteral("convert"), project, csv}).exitCode, ceOk);
    const CliRun fromCsv = RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("import"), csv});
    EXPECT_EQ(fromCsv.exitCode, ceOk) << fromCsv.err.toStdString();
    EXPECT_TRUE(fromCsv.err.contains(QStringLiteral(": 0 новых, "))) << fromCsv.err.toStdString();

    const CliRun listed =
        RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, ceOk) << listed.err.toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(listed.out).array();
    // After a read, a repeat read and two imports, the journal holds exactly what the first read
    // added.
    EXPECT_EQ(entries.size(), measurements);
    const QJsonObject one = entries.at(0).toObject();
    for (const char* key : {"number", "material", "range", "value", "moment", "source"})
        EXPECT_TRUE(one.contains(QLatin1String(key))) << key;
    // The moment field must parse as an ISO date-time.
    EXPECT_TRUE(QDateTime::fromString(one.value(QStringLiteral("moment")).toString(), Qt::ISODate).isValid());
}

// The journal's own fields of a list, without where they came from: what two
// imports of one archive must agree on.
QList<QJsonObject> MeasurementsListed(const QString& journal)
{
    // Lists the whole journal as JSON, in the order the program gives.
    const CliRun listed = RunCli({}, {QStringLiteral("--journal"), journal, QStringLiteral("journal"),
                                      QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(listed.exitCode, ceOk) << listed.err.toStdString();
    QList<QJsonObject> entries;
    for (const QJsonValue& entry : QJsonDocument::fromJson(listed.out).array()) {
        QJsonObject object = entry.toObject();
        // Removes the journal's id, the source of each entry and the English material name, so
        // entries imported from different files compare equal field by field.
        for (const char* key : {"id", "source", "material_en"})
            object.remove(QLatin1String(key));
        entries << object;
    }
    return entries;
}

// A read's workbook, written on this desktop, imported on a Russian and on a C
// desktop: the measurements of the read itself, once; a damaged workbook and
// one of another table are refused with status 6, nothing imported.
TEST_P(CliUnderSim, AWorkbookOfAReadBringsItsMeasurementsOnEveryDesktop)
{
    const QString scenario = ScenarioPath(folder, GetParam());
    const QString book = folder.filePath(QStringLiteral("read.xlsx"));
    const QString readJournal = folder.filePath(QStringLiteral("read.sqlite"));
    // The reference journal is filled by the read itself, which also writes the workbook being
    // imported.
    const CliRun read = RunCli(
        scenario, {QStringLiteral("--journal"), readJournal, QStringLiteral("read"), QStringLiteral("-o"), book});
    ASSERT_EQ(read.exitCode, ceOk) << read.err.toStdString();
    const QList<QJsonObject> expected = MeasurementsListed(readJournal);
    ASSERT_FALSE(expected.isEmpty());

    // The same workbook is imported under a Russian and a C locale; values and dates must not
    // depend on the desktop's number and date forms.
    for (const QString& desktop : {QStringLiteral("ru_RU.UTF-8"), QStringLiteral("C.UTF-8")}) {
        SCOPED_TRACE(desktop.toStdString());
        // A separate journal per locale, so the first import into each must report every
        // measurement as new.
        const QString journal = folder.filePath(QStringLiteral("book-%1.sqlite").arg(desktop));
        const QStringList import{QStringLiteral("--journal"), journal, QStringLiteral("journal"),
                                 QStringLiteral("import"), book};
        const CliRun first = RunCli({}, import, {}, desktop);
        ASSERT_EQ(first.exitCode, ceOk) << first.err.toStdString();
        EXPECT_TRUE(first.err.contains(QStringLiteral(": %1 новых, ").arg(expected.size()))) << first.err.toStdString();
        // A second import of the same workbook adds nothing, which proves measurements are matched
        // as duplicates.
        const CliRun again = RunCli({}, import, {}, desktop);
        ASSERT_EQ(again.exitCode, ceOk) << again.err.toStdString();
        EXPECT_TRUE(again.err.contains(QStringLiteral(": 0 новых, "))) << again.err.toStdString();
        EXPECT_EQ(MeasurementsListed(journal), expected);
    }

    const QString journal = folder.filePath(QStringLiteral("refusals.sqlite"));
    const QByteArray whole = FileBytes(book);
    const QString damaged = folder.filePath(QStringLiteral("damaged.xlsx"));
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Drops 64 bytes from the middle of the workbook: for a 1000-byte file, bytes 0 to 499 and 564
    // to 999 remain, 936 in all.
    cut.write(whole.first(whole.size() / 2) + whole.sliced(whole.size() / 2 + 64));
    cut.close();
    // A two-by-two table of the window's own export, a header and one row, which is a valid
    // workbook but not an archive table.
    GridData other(2, 2);
    other.SetCell(0, 0, QStringLiteral("Материал"));
    other.SetCell(1, 0, QStringLiteral("Плотность"));
    other.SetCell(0, 1, QStringLiteral("Газобетон"));
    other.SetCell(1, 1, QStringLiteral("500"));
    // The foreign workbook is exported with Russian texts; the child, run without --lang, answers
    // in Russian as the expected messages are.
    LanguageOfRun russian(0);
    const QString foreign = ExportLikeTheWindow(other, folder.filePath(QStringLiteral("other.xlsx")));
    const struct {
        QString file;
        QString message;
    } refusals[] = {{damaged, QStringLiteral("damaged.xlsx: книга Excel повреждена (")},
                    {foreign, QStringLiteral("other.xlsx: не книга архива этой программы")}};
    for (const auto& refusal : refusals) {
        const CliRun run = RunCli({}, {QStringLiteral("--journal"), journal, QStringLiteral("journal"),
                                       QStringLiteral("import"), refusal.file});
        // Both files fail with the bad-file status, and standard error must contain the matching
        // Russian text.
        EXPECT_EQ(run.exitCode, ceBadFile) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(refusal.message)) << run.err.toStdString();
    }
    // Neither refused import may leave anything in the journal.
    EXPECT_TRUE(MeasurementsListed(journal).isEmpty());
}

// The journal's numbers that list --json gives choose measurements for every
// command that takes filters, and withdraw them; a part of a name finds them.
TEST_P(CliUnderSim, JournalNumbersChooseAndWithdrawMeasurements)
{
    const QString scenario = ScenarioPath(folder, GetParam());
    const QStringList at{QStringLiteral("--journal"), folder.filePath(QStringLiteral("ids.sqlite"))};
    // A read fills a fresh journal; this test then works only through journal commands.
    ASSERT_EQ(RunCli(scenario, at + QStringList{QStringLiteral("read")}).exitCode, ceOk);
    const QStringList journal = at + QStringList{QStringLiteral("journal")};
    // Runs journal list --json with extra filters and returns its array; a failing status is
    // recorded, not fatal, so later checks still run.
    auto listed = [&](const QStringList& filters) {
        const CliRun run =
            RunCli({}, journal + QStringList{QStringLiteral("list"), QStringLiteral("--json")} + filters);
        EXPECT_EQ(run.exitCode, ceOk) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).array();
    };
    const QJsonArray all = listed({});
    // At least four entries are needed for the four distinct numbers chosen below.
    ASSERT_GE(all.size(), 4);
    std::vector<qint64> ids;
    for (const QJsonValue& entry : all)
        ids.push_back(entry.toObject().value(QStringLiteral("id")).toInteger(-1));
    ASSERT_GT(ids[0], 0);
    const std::vector<qint64> sorted = [&] {
        std::vector<qint64> copy = ids;
        std::sort(copy.begin(), copy.end());
        return copy;
    }();
    // No two neighbours of the sorted copy are equal, so every entry has its own number.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each its own number";
    // Two single numbers and a range of two.
    const QString chosen = QStringLiteral("%1,%2,%3-%4").arg(ids[0]).arg(ids[3]).arg(sorted[1]).arg(sorted[2]);
    const QStringList byIds{QStringLiteral("--ids"), chosen};
    std::set<qint64> expected{ids[0], ids[3], sorted[1], sorted[2]};
    std::set<qint64> got;
    for (const QJsonValue& entry : listed(byIds))
        got.insert(entry.toObject().value(QStringLiteral("id")).toInteger());
    EXPECT_EQ(got, expected);
    // Statistics accept the same --ids filter; only the exit status is checked.
    const CliRun stats = RunCli({}, journal + QStringList{QStringLiteral("stats")} + byIds);
    EXPECT_EQ(stats.exitCode, ceOk) << stats.err.toStdString();
    // A test sample's required fields; the members' material is none of --material's, which would filter.
    const QStringList fields{QStringLiteral("--sample-material"), QStringLiteral("Кирпич"),
                             QStringLiteral("--sample-id"),       QStringLiteral("S-1"),
                             QStringLiteral("--operator"),        QStringLiteral("Петров"),
                             QStringLiteral("--received"),        QStringLiteral("2000-01-01")};
    const CliRun sample =
        RunCli({}, journal + QStringList{QStringLiteral("sample"), QStringLiteral("add"), QStringLiteral("S")} + byIds +
                       fields);
    // The sample takes exactly the chosen measurements, and the Russian message reports their
    // count.
    EXPECT_EQ(sample.err, QStringLiteral("Образец \"S\": измерений %1\n").arg(expected.size()));

    // A part of the first material's name, in the middle of it.
    const QString material = all.at(0).toObject().value(QStringLiteral("material")).toString();
    qsizetype withIt = 0;
    for (const QJsonValue& entry : all)
        withIt += entry.toObject().value(QStringLiteral("material")).toString().contains(material.mid(1));
    EXPECT_EQ(listed({QStringLiteral("--text"), material.mid(1)}).size(), withIt);

    // A number past the journal's largest is refused before anything is withdrawn.
    const CliRun beyond = RunCli({}, journal + QStringList{QStringLiteral("remove"), QStringLiteral("--ids"),
                                                           QStringLiteral("%1,%2").arg(ids[0]).arg(ids.back() + 1000),
                                                           QStringLiteral("--reason"), QStringLiteral("пробный")});
    // A list naming an id the journal lacks fails with the usage status as a whole.
    EXPECT_EQ(beyond.exitCode, ceUsage) << beyond.err.toStdString();
    // The count is unchanged, so the valid id in the same refused list was not withdrawn either.
    EXPECT_EQ(listed({}).size(), all.size());
    const CliRun removed =
        RunCli({}, journal + QStringList{QStringLiteral("remove"), QStringLiteral("--ids"), QString::number(ids[0]),
                                         QStringLiteral("--reason"), QStringLiteral("пробный")});
    EXPECT_EQ(removed.exitCode, ceOk) << removed.err.toStdString();
    // The withdrawal reports its count in Russian, the child's default language.
    EXPECT_EQ(removed.err, QStringLiteral("Изъято измерений: 1\n"));
    // Withdrawn measurements drop out of the plain list.
    EXPECT_EQ(listed({}).size(), all.size() - 1);
    // The same four-number filter now finds three, since the withdrawn first id no longer matches.
    EXPECT_EQ(listed(byIds).size(), 3);
}

// A sample made from a filter and its protocol, in both languages, read back
// with pdftotext: every measurement of the sample and the figures the test
// computes itself from the journal's list.
TEST_P(CliUnderSim, SampleOfAFilterAndItsProtocol)
{
    const QString scenario = ScenarioPath(folder, GetParam());
    const QStringList at{QStringLiteral("--journal"), folder.filePath(QStringLiteral("samples.sqlite"))};
    ASSERT_EQ(RunCli(scenario, at + QStringList{QStringLiteral("read")}).exitCode, ceOk);
    const CliRun all =
        RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("list"), QStringLiteral("--json")});
    // The material of the first listed entry becomes the filter for the sample.
    const QString material =
        QJsonDocument::fromJson(all.out).array().at(0).toObject().value(QStringLiteral("material")).toString();
    const QStringList filter{QStringLiteral("--material"), material};
    const CliRun members = RunCli(
        {}, at + QStringList{QStringLiteral("journal"), QStringLiteral("list"), QStringLiteral("--json")} + filter);
    const QJsonArray entries = QJsonDocument::fromJson(members.out).array();
    // More than one member, so the protocol has several rows and a mean worth checking.
    ASSERT_GT(entries.size(), 1);

    const CliRun added =
        RunCli({}, at +
                       QStringList{QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("add"),
                                   QStringLiteral("Образец \"1\""), QStringLiteral("--operator"),
                                   QStringLiteral("Петров"), QStringLiteral("--sample-id"), QStringLiteral("К-1"),
                                   QStringLiteral("--received"), QStringLiteral("2000-01-01")} +
                       filter);
    ASSERT_EQ(added.exitCode, ceOk) << added.err.toStdString();
    // The name is echoed inside quotes of its own, so its inner quotes appear doubled up in the
    // expected message.
    EXPECT_EQ(added.err, QStringLiteral("Образец \"Образец \"1\"\": измерений %1\n").arg(entries.size()));
    // Fields that would do: the name alone is refused.
    const CliRun again =
        RunCli({}, at +
                       QStringList{QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("add"),
                                   QStringLiteral("Образец \"1\""), QStringLiteral("--operator"),
                                   QStringLiteral("Петров"), QStringLiteral("--sample-id"), QStringLiteral("К-2"),
                                   QStringLiteral("--received"), QStringLiteral("2000-01-01")} +
                       filter);
    // The second sample differs only in its sample id; reusing the name fails with the journal
    // status, and the message names the name.
    EXPECT_EQ(again.exitCode, ceJournal) << "a taken name";
    EXPECT_TRUE(again.err.contains(QStringLiteral("Образец \"1\""))) << again.err.toStdString();

    long long keys = 0;
    std::vector<double> values;
    for (const QJsonValue& entry : entries) {
        values.push_back(entry.toObject().value(QStringLiteral("value")).toDouble());
        // Values are summed as whole ten-thousandths, four decimals, so the mean below is computed
        // without floating-point drift.
        keys += std::llround(values.back() * 10000);
    }
    const long long n = static_cast<long long>(values.size());
    // Adding n before dividing by 2n rounds the quotient half up. For 0.0345 and 0.0355: keys is
    // 700, n is 2, (1400 + 2) / 4 = 350, so the mean is 0.0350.
    const double mean = static_cast<double>((2 * keys + n) / (2 * n)) / 10000.0;
    // The same protocol is written once per language into its own PDF.
    for (const char* language : {"ru", "en"}) {
        const QString pdf = folder.filePath(QStringLiteral("protocol-%1.pdf").arg(QLatin1String(language)));
        const CliRun written =
            RunCli({}, at + QStringList{QStringLiteral("--lang"), QLatin1String(language), QStringLiteral("journal"),
                                        QStringLiteral("protocol"), QStringLiteral("Образец \"1\""),
                                        QStringLiteral("-o"), pdf, QStringLiteral("--lab-name"), QStringLiteral("ИЛ")});
        ASSERT_EQ(written.exitCode, ceOk) << written.err.toStdString();
        QProcess pdftotext;
        // -layout keeps each table row on one line, and "-" sends the text to standard output for
        // the line-anchored patterns below.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(pdftotext.waitForFinished(60000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        const bool english = language[0] == 'e';
        // Four decimals as printf gives them, with the decimal point turned into a comma for the
        // Russian protocol.
        auto written4 = [&](double value) {
            QString t = QString::asprintf("%.4f", value);
            return english ? t : t.replace(QLatin1Char('.'), QLatin1Char(','));
        };
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject entry = entries.at(i).toObject();
            const QDateTime moment =
                QDateTime::fromString(entry.value(QStringLiteral("moment")).toString(), Qt::ISODate);
            // One row per member in list order: its position from 1, the record number, date, time
            // and value separated by whitespace.
            const QString row =
                // Grubbs' mark may stand after the value of the one it tested.
                QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s+%4\\s+%5(\\s+\\*{1,2})?\\s*$")
                    .arg(i + 1)
                    .arg(entry.value(QStringLiteral("number")).toInteger())
                    .arg(moment.date().toString(english ? QStringLiteral("yyyy-MM-dd")
                                                        : QStringLiteral("dd\\.MM\\.yyyy")),
                         moment.time().toString(QStringLiteral("HH:mm:ss")), written4(values[static_cast<size_t>(i)]));
            // MultilineOption lets ^ and $ match at each line of the extracted text rather than
            // only at its ends.
            EXPECT_TRUE(text.contains(QRegularExpression(row, QRegularExpression::MultilineOption)))
                << row.toStdString();
        }
        // The mean line differs by language in its label and units; the figure must be the rounded
        // mean computed above.
        const QString meanLine = (english ? QStringLiteral("^\\s*Mean x̄, W/\\(m·K\\)\\s+%1\\s*$")
                                          : QStringLiteral("^\\s*Среднее x̄, Вт/\\(м·К\\)\\s+%1\\s*$"))
                                     .arg(written4(mean));
        EXPECT_TRUE(text.contains(QRegularExpression(meanLine, QRegularExpression::MultilineOption)))
            << meanLine.toStdString();
        // The operator name given when adding the sample must appear in the protocol.
        EXPECT_TRUE(text.contains(QStringLiteral("Петров")));
    }
    const CliRun missing =
        RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("protocol"), QStringLiteral("нет"),
                                    QStringLiteral("-o"), folder.filePath(QStringLiteral("x.pdf"))});
    // An unknown sample name fails with the journal status before any PDF is created.
    EXPECT_EQ(missing.exitCode, ceJournal);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("x.pdf"))));
    const CliRun listed =
        RunCli({}, at + QStringList{QStringLiteral("journal"), QStringLiteral("sample"), QStringLiteral("list")});
    ASSERT_EQ(listed.exitCode, ceOk);
    const QStringList lines = QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header line plus the one sample added; the refused second sample left no line.
    ASSERT_EQ(lines.size(), 2);
    // Tab-separated: name, material filtered on, sample id, operator, the received day and the
    // member count n, with any further columns left unchecked.
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("Образец \"1\"\t%1\tК-1\tПетров\t2000-01-01\t%2\t").arg(material).arg(n)))
        << lines[1].toStdString();
}

// Named from the parameter: only "demo.json" starts with 'd', and the inline old-meter JSON starts
// with '{'.
INSTANTIATE_TEST_SUITE_P(Meters, CliUnderSim, ::testing::Values("demo.json", kOldMeter),
                         [](const auto& info) { return std::string(info.param[0] == 'd' ? "NewMeter" : "OldMeter"); });

// A record transfer that fails in the middle of the archive (the third of
// six): the old meter's read passes over that record and goes on with the
// fourth; the new one asks again and loses nothing. The table is written as
// far as it was read, the journal gets what was read, with the meter's
// version text, and a read that lost records exits with 5 and says so in the
// language asked for. A read that lost every record writes no table, to a
// file or standard output, and keeps nothing.
struct PartialRead {
    // Used as the parameter's name in test output.
    const char* name;
    const char* scenario;
    std::vector<int> readRecords; // 0-based, of the meter's archive
    // Text each journal entry's source must end with.
    const char* version;
};

// One temporary folder per parameter, holding a project and journal per language.
class CliPartialRead : public ::testing::TestWithParam<PartialRead> {
protected:
    QTemporaryDir folder;
};

TEST_P(CliPartialRead, WritesWhatWasReadAndExitsFiveWhenRecordsWereLost)
{
    const PartialRead& c = GetParam();
    const QString scenario = ScenarioPath(folder, c.scenario);
    // For the old-meter cases that lose the third record, five records are read, so unread is 1;
    // for the case that loses all, it is 6.
    const int unread = 6 - int(c.readRecords.size());
    for (std::int8_t language : {0, 1}) {
        LanguageOfRun languageScope(language);
        const QString lang = language ? QStringLiteral("en") : QStringLiteral("ru");
        const QString project = folder.filePath(QStringLiteral("partial-%1.tl").arg(lang));
        const QString journal = folder.filePath(QStringLiteral("partial-%1.sqlite").arg(lang));
        const CliRun run = RunCli(scenario, {QStringLiteral("--lang"), lang, QStringLiteral("--journal"), journal,
                                             QStringLiteral("read"), QStringLiteral("-o"), project});
        // The link-error status is given only when at least one record was lost; a read that
        // recovered them all exits normally.
        EXPECT_EQ(run.exitCode, unread > 0 ? ceLinkError : ceOk) << run.err.toStdString();
        const QString said = language ? QStringLiteral("%1 of 6 records could not be read").arg(unread)
                                      : QStringLiteral("Не удалось прочитать %1 из 6 записей").arg(unread);
        // The loss message appears exactly when something was lost, and in the language given with
        // --lang.
        EXPECT_EQ(run.err.contains(said), unread > 0) << run.err.toStdString();
        if (c.readRecords.empty()) {
            // With nothing read, neither the project file nor the journal file may have been
            // created.
            EXPECT_FALSE(QFile::exists(project)) << "no table of empty cells";
            EXPECT_FALSE(QFile::exists(journal)) << "nothing to keep";
            // The same read without -o: still the link-error status, and not even a header row
            // printed.
            const CliRun printed = RunCli(scenario, {QStringLiteral("--lang"), lang, QStringLiteral("--journal"),
                                                     journal, QStringLiteral("read")});
            EXPECT_EQ(printed.exitCode, ceLinkError) << printed.err.toStdString();
            EXPECT_TRUE(printed.out.isEmpty()) << printed.out.toStdString();
            continue;
        }
        // The journal summary counts each read record as new, and none as already present.
        EXPECT_TRUE(run.err.contains(language ? QStringLiteral("%1 new, 0 already").arg(c.readRecords.size())
                                              : QStringLiteral("%1 новых, 0 уже").arg(c.readRecords.size())))
            << run.err.toStdString();

        GridData written(6, 2);
        // The project is loaded back, so the check covers what the program wrote rather than what
        // it printed.
        LoadProject(written, project);
        const GridData archive = ArchiveOfScenario(scenario);
        // One header row plus one row per record read.
        ASSERT_EQ(written.RowCount(), int(c.readRecords.size()) + 1);
        ASSERT_EQ(written.ColCount(), archive.ColCount());
        for (int col = 0; col < archive.ColCount(); ++col)
            EXPECT_EQ(written.Cell(col, 0), archive.Cell(col, 0));
        // Row k+1 written must equal archive row readRecords[k]+1: with records 0, 1, 3, 4 and 5
        // read, written row 3 is archive row 5.
        for (std::size_t k = 0; k < c.readRecords.size(); ++k)
            for (int col = 0; col < archive.ColCount(); ++col)
                EXPECT_EQ(written.Cell(col, int(k) + 1), archive.Cell(col, c.readRecords[k] + 1))
                    << "row " << k + 1 << " column " << col;

        const CliRun listed = RunCli({}, {QStringLiteral("--journal"), journal, QStringLiteral("journal"),
                                          QStringLiteral("list"), QStringLiteral("--json")});
        ASSERT_EQ(listed.exitCode, ceOk) << listed.err.toStdString();
        const QJsonArray entries = QJsonDocument::fromJson(listed.out).array();
        std::vector<int> numbers;
        for (const QJsonValue& entry : entries) {
            numbers.push_back(entry.toObject().value(QStringLiteral("number")).toInt());
            EXPECT_TRUE(entry.toObject().value(QStringLiteral("source")).toString().endsWith(QLatin1String(c.version)))
                << entry.toObject().value(QStringLiteral("source")).toString().toStdString();
        }
        std::sort(numbers.begin(), numbers.end());
        std::vector<int> wanted;
        for (int j : c.readRecords)
            wanted.push_back(archive.Cell(0, j + 1).toInt());
        std::sort(wanted.begin(), wanted.end());
        // Compared as sorted lists, since the journal's order is not what is under test.
        EXPECT_EQ(numbers, wanted) << "the journal holds only what was read";
    }
}

// Three fault positions and one that fails every record: the old meter loses the third record and
// keeps the rest, the new one retries and keeps all six, and the last case reads nothing.
INSTANTIATE_TEST_SUITE_P(
    Meters, CliPartialRead,
    ::testing::Values(PartialRead{"OldMeterRequest",
                                  R"({"generation": "old", "generated_records": {"count": 6, "seed": 5},
                        "faults": {"fail_transfers": [{"number": 3, "direction": "write", "command": 3}]}})",
                                  {0, 1, 3, 4, 5},
                                  "TLM-1.1 fw 1.07 15.03.2014"},
                      // Each old record is two reads: its length word and its bytes.
                      PartialRead{"OldMeterAnswer",
                                  R"({"generation": "old", "generated_records": {"count": 6, "seed": 5},
                        "faults": {"fail_transfers": [{"number": 5, "direction": "read", "command": 3}]}})",
                                  {0, 1, 3, 4, 5},
                                  "TLM-1.1 fw 1.07 15.03.2014"},
                      PartialRead{"NewMeterRequest",
                                  R"({"generation": "new", "generated_records": {"count": 6, "seed": 5},
                        "faults": {"fail_transfers": [{"number": 3, "direction": "write", "command": 3}]}})",
                                  {0, 1, 2, 3, 4, 5},
                                  "TLM-1.1 fw 2.03 20.02.2017"},
                      PartialRead{"OldMeterEveryRecord",
                                  R"({"generation": "old", "generated_records": {"count": 6, "seed": 5},
                        "faults": {"fail_transfers": [{"number": 1, "count": 6, "direction": "write",
                                                       "command": 3}]}})",
                                  {},
                                  "TLM-1.1 fw 1.07 15.03.2014"}),
    [](const auto& info) { return std::string(info.param.name); });

// One situation per case: what tlm-sim serves, what it refuses, the command line, and the expected
// status and message part.
struct ExitCase {
    const char* name;
    const char* scenario; // a file of sim/scenarios, JSON text, or "" for none
    // Passed to tlm-sim as --refuse; an empty text passes nothing.
    const char* refusal;
    // May hold $DIR for the case's temporary folder, and $DAMAGED for a truncated project file
    // written there.
    QStringList arguments;
    int exitCode;
    const char* message; // a part of what standard error says
};

class ExitStatus : public ::testing::TestWithParam<ExitCase> {};

// Each status a script can tell apart, from the situation that gives it;
// messages in the language asked for.
TEST_P(ExitStatus, TellsTheSituationApart)
{
    const ExitCase& c = GetParam();
    // A folder of its own for each case; scenario JSON and generated files go there.
    QTemporaryDir folder;
    // An empty scenario runs the program with no simulator at all.
    const QString scenario = c.scenario[0] ? ScenarioPath(folder, c.scenario) : QString();
    QStringList arguments;
    // Each argument is copied before replacing, since the parameter's own list is const.
    for (const QString& argument : c.arguments)
        arguments << QString(argument).replace(QStringLiteral("$DIR"), folder.path());
    // The damaged file is written only for cases that name it.
    if (arguments.contains(QStringLiteral("$DAMAGED"))) {
        QFile damaged(folder.filePath(QStringLiteral("damaged.tl")));
        damaged.open(QIODevice::WriteOnly);
        damaged.write(QByteArray::fromHex("0200000002000000010000")); // ends within the first cell
        damaged.close();
        // replaceInStrings substitutes the path in every argument containing the placeholder.
        arguments.replaceInStrings(QStringLiteral("$DAMAGED"), damaged.fileName());
    }

    const CliRun run = RunCli(scenario, arguments, QString::fromLatin1(c.refusal));

    // The status is checked first; the message check below uses a fragment in the case's language.
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
}

// A new meter the simulator keeps absent; with a one-second timeout the program gives up with the
// no-meter status.
const char* const kAbsent = R"({"generation": "new", "faults": {"absent_scans": 1000000}})";
// A new meter that is present but never answers, so reads and screenshots end in a link error.
const char* const kSilent = R"({"generation": "new", "faults": {"never_answers": true}})";
// An old meter whose index block always fails its marker: every transfer
// goes through, yet the read never gets on.
const char* const kBadIndex = R"({"generation": "old", "faults": {"index_wrong_marker_times": 1000000}})";

// Messages are in Russian unless the case passes --lang en; case names become the test names.
INSTANTIATE_TEST_SUITE_P(
    Situations, ExitStatus,
    ::testing::Values(
        ExitCase{"ClockSet", "demo.json", "", {"set-clock"}, ceOk, "Время установлено успешно"},
        ExitCase{"BadCommandLine", "", "", {"--lang", "en", "read", "-o", "a.pdf"}, ceUsage, "\"a.pdf\": a table file"},
        ExitCase{"NoCommand", "", "", {}, ceUsage, "tlm-cli --help"},
        ExitCase{"NoMeterForARead", kAbsent, "", {"--timeout", "1", "read"}, ceNoMeter, "Прибор не найден за 1 с"},
        ExitCase{"NoMeterForAClockSet",
                 kAbsent,
                 "",
                 {"--lang", "en", "--timeout", "1", "set-clock"},
                 ceNoMeter,
                 "No meter found within 1 s"},
        ExitCase{"NoAccess", "demo.json", "permission", {"--timeout", "1", "read"}, ceNoAccess, "60-tlm.rules"},
        ExitCase{"NoAccessInEnglish",
                 "demo.json",
                 "permission",
                 {"--lang", "en", "--timeout", "1", "materials"},
                 ceNoAccess,
                 "No access to the meter"},
        ExitCase{"MeterThatNeverAnswers",
                 kSilent,
                 "",
                 {"--timeout", "1", "read", "-o", "$DIR/a.xlsx"},
                 ceLinkError,
                 "Ошибка связи"},
        ExitCase{
            "OldIndexThatAlwaysFailsItsMarker", kBadIndex, "", {"--timeout", "2", "read"}, ceLinkError, "Ошибка связи"},
        ExitCase{"ScreenOfAMeterThatNeverAnswers",
                 kSilent,
                 "",
                 {"--lang", "en", "--timeout", "1", "screenshot", "$DIR/s.png"},
                 ceLinkError,
                 "Link Error"},
        ExitCase{"DamagedProjectFile", "", "", {"convert", "$DAMAGED", "$DIR/out.xlsx"}, ceBadFile, "повреждён"},
        ExitCase{"MissingProjectFile", "", "", {"--lang", "en", "stats", "$DIR/none.tl"}, ceBadFile, "Cannot open"},
        ExitCase{"UnwritableOutput",
                 "demo.json",
                 "",
                 {"--lang", "en", "read", "-o", "$DIR/no/such/folder/a.csv"},
                 ceBadFile,
                 "Cannot write the file"},
        ExitCase{"UnwritableWorkbook",
                 "demo.json",
                 "",
                 {"read", "-o", "$DIR/no/such/folder/a.xlsx"},
                 ceBadFile,
                 "Экспорт данных - Ошибка !!!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A project file with Cyrillic, an empty cell and the byte 1251 leaves
// unassigned comes back byte for byte; into a workbook and CSV it goes as the
// window's commands write it.
// Two programs at one meter: the first has claimed it (a read of a meter
// that does not answer, so it keeps the claim while it retries); the
// second is refused by the claim, as the kernel refuses it, and says so
// with its own exit status instead of waiting for its timeout.
TEST(CliMeter, ASecondProgramFindsTheMeterBusy)
{
    // Both programs run inside one tlm-sim session so they contend for the same simulated meter.
    QTemporaryDir folder;
    const QString scenario =
        WriteScenario(folder, "silent.json", R"({"generation": "new", "faults": {"never_answers": true}})");
    const QString cli = QStringLiteral(TLM_CLI);
    // The read runs in the background with a 6 s timeout, and after 2 s the clock set starts. Its
    // status is saved, the shell waits for the read, then exits with the clock set's status.
    const QString script = QStringLiteral("'%1' --timeout 6 read >/dev/null 2>&1 & sleep 2; "
                                          "'%1' --lang en --timeout 3 set-clock; status=$?; wait; exit $status")
                               .arg(cli);
    QProcess process;
    process.setProgram(QStringLiteral(TLM_SIM));
    process.setArguments({scenario, QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script});
    process.start();
    // Sixty seconds is far above the two timeouts, so a finish within it shows the second program
    // did not hang.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The session's exit code is the clock set's, which must be the busy status.
    EXPECT_EQ(process.exitCode(), ceBusy) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("in use by another program"))) << err.toStdString();
}

TEST(CliConvert, RoundTripsAProjectFileByteForByteAndWritesWhatTheWindowWrites)
{
    QTemporaryDir folder;
    // Starts from the old meter's archive rebuilt in-process, in whatever Lang is current.
    GridData table = ArchiveOfScenario(kScenarios + QStringLiteral("/old-meter.json"));
    // A text with a semicolon, double quotes and a character from the C1 control range.
    table.SetCell(1, 2, QStringLiteral("Кирпич; \"М100\"") + QChar(0x0098));
    table.SetCell(2, 3, QString());
    // A Cyrillic file name, so the path itself goes through the conversion too.
    const QString input = folder.filePath(QStringLiteral("Архив.tl"));
    SaveProject(table, input);

    const QString copy = folder.filePath(QStringLiteral("copy.tl"));
    ASSERT_EQ(RunCli({}, {QStringLiteral("convert"), input, copy}).exitCode, ceOk);
    // Converting project to project must reproduce the input byte for byte.
    EXPECT_EQ(FileBytes(copy), FileBytes(input));

    const QString csv = folder.filePath(QStringLiteral("copy.csv"));
    ASSERT_EQ(RunCli({}, {QStringLiteral("convert"), input, csv}).exitCode, ceOk);
    // The CSV must equal what CsvBytes gives for the same table with this desktop's separator.
    EXPECT_EQ(FileBytes(csv), CsvBytes(table, CsvSeparator()));

    const QString workbook = folder.filePath(QStringLiteral("copy.xlsx"));
    ASSERT_EQ(RunCli({}, {QStringLiteral("convert"), input, workbook}).exitCode, ceOk);
    // Russian for the in-process export, matching the child run without --lang.
    LanguageOfRun russian(0);
    EXPECT_EQ(WorkbookCells(workbook),
              WorkbookCells(ExportLikeTheWindow(table, folder.filePath(QStringLiteral("w.xlsx")))));
}

TEST(CliMeter, MaterialsComeAsTheMeterHoldsThem)
{
    const QString scenario = kScenarios + QStringLiteral("/old-meter.json");
    // Under the old-meter scenario, with the material table printed as JSON.
    const CliRun run = RunCli(scenario, {QStringLiteral("materials"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(root[QStringLiteral("generation")].toString(), QStringLiteral("old"));
    const QJsonArray materials = root[QStringLiteral("materials")].toArray();
    // The old generation's table holds 20 materials, numbered from 1 in order.
    ASSERT_EQ(materials.size(), 20);
    const tlmsim::MeterModel meter(tlmsim::LoadScenario(scenario.toStdString()));
    MaterialNameTable names = InitialMaterialNames();
    // false selects the old generation's layout, which the JSON's generation field just reported.
    TakeMaterialNames(meter.MaterialTable().data(), false, names);
    for (int k = 0; k < 20; ++k) {
        const QJsonObject material = materials[k].toObject();
        EXPECT_EQ(material[QStringLiteral("number")].toInt(), k + 1);
        // Names are stored in pairs per material, Russian then English: material k takes entries
        // 2k and 2k+1, so material 1 takes 0 and 1.
        EXPECT_EQ(material[QStringLiteral("ru")].toString(), names[static_cast<std::size_t>(2 * k)]);
        EXPECT_EQ(material[QStringLiteral("en")].toString(), names[static_cast<std::size_t>(2 * k + 1)]);
        // Each material's lower limit must not exceed its upper one.
        EXPECT_LE(material[QStringLiteral("min")].toDouble(), material[QStringLiteral("max")].toDouble());
    }

    const CliRun text = RunCli(scenario, {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("materials")});
    ASSERT_EQ(text.exitCode, ceOk);
    const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header line plus the 20 materials.
    ASSERT_EQ(lines.size(), 21);
    // The header names both name columns in their own languages even when --lang en is given.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("№\tНазвание\tName\tMinimum")));
}

TEST(CliMeter, ScreenshotIsTheDisplayPictureOfEachGeneration)
{
    QTemporaryDir folder;
    const struct {
        const char* scenario;
        const char* file;
        QSize size;
    } cases[] = {{"demo.json", "new.png", {244, 324}}, {"old-meter.json", "old.bmp", {132, 68}}};
    for (const auto& c : cases) {
        const QString path = folder.filePath(QLatin1String(c.file));
        const CliRun run =
            RunCli(kScenarios + QLatin1Char('/') + QLatin1String(c.scenario), {QStringLiteral("screenshot"), path});
        ASSERT_EQ(run.exitCode, ceOk) << run.err.toStdString();
        // QImage loads the file from its path; a file that fails to load gives a null image whose
        // size fails the check.
        const QImage picture(path);
        EXPECT_EQ(picture.size(), c.size) << c.file;
    }
}

TEST(CliStatistics, PrintsOneLinePerMaterialOfTheProjectFile)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("a.tl"));
    // Russian, so the saved file's texts are those the child reads in its default language.
    LanguageOfRun russian(0);
    SaveProject(ArchiveOfScenario(kScenarios + QStringLiteral("/demo.json")), input);
    const CliRun run = RunCli({}, {QStringLiteral("stats"), input});
    ASSERT_EQ(run.exitCode, ceOk) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    // A header line starting with the material and n columns, then one line per material.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Материал\tn\t")));
    int measurements = 0;
    for (int i = 1; i < lines.size(); ++i)
        measurements += lines[i].split(QLatin1Char('\t')).value(1).toInt();
    // The demo meter's archive holds 120 measurements, so the counts must sum to that.
    EXPECT_EQ(measurements, 120) << "every measurement of the demo meter counted once";
}

// A project file written partly on a Russian desktop, partly on an English
// one: its statistics and measurements as JSON, and its CSV in ISO forms,
// are the same bytes on a Russian, an English and a C desktop.
TEST(CliMachineOutput, IsTheSameOnEveryDesktop)
{
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("mixed.tl"));
    // Rows mix comma and point decimals and several date forms, include a NAN value, and spell the
    // same materials in both languages.
    const QStringList rows[] = {{"№", "Материал", "Диапазон, Вт/(м*К)", "Величина, Вт/(м*К)", "Дата", "Время"},
                                {"1", "Кирпич", "0,05 - 0,50", "0,0345", "05.03.2017", "09:07:03"},
                                {"2", "Кирпич", "0.05 - 0.50", "0.0355", "9/18/17", "10:00:00"},
                                {"3", "Brick", "0.10 - 2.00", "0.1250", "3/5/17", "11:30:00"},
                                {"4", "Brick", "0,10 - 2,00", "NAN", "18.09.2017", "11:31:00"},
                                {"5", "Brick", "0,10 - 2,00", "1,5000", "2017-03-06", "12:00:00"}};
    // Every cell of the six rows and six columns is filled from the rows above, header first.
    GridData table(6, 6);
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col)
            table.SetCell(col, row, rows[row][col]);
    SaveProject(table, input);

    struct Output {
        QStringList arguments;
        // One output per desktop, compared against the Russian one afterwards.
        QByteArray bytes[3];
    };
    const QString csv = folder.filePath(QStringLiteral("iso.csv"));
    // The last command writes its result to the CSV file rather than to standard output.
    Output outputs[] = {{{QStringLiteral("stats"), QStringLiteral("--json"), input}, {}},
                        {{QStringLiteral("convert"), QStringLiteral("--json"), input}, {}},
                        {{QStringLiteral("stats"), QStringLiteral("--iso"), input}, {}},
                        {{QStringLiteral("convert"), QStringLiteral("--iso"), input, csv}, {}}};
    // Each command runs once under each of the three locales.
    const QString desktops[] = {QStringLiteral("ru_RU.UTF-8"), QStringLiteral("en_US.UTF-8"),
                                QStringLiteral("C.UTF-8")};
    for (Output& output : outputs) {
        for (int d = 0; d < 3; ++d) {
            const CliRun run = RunCli({}, output.arguments, {}, desktops[d]);
            ASSERT_EQ(run.exitCode, ceOk)
                << output.arguments.join(QLatin1Char(' ')).toStdString() << " " << run.err.toStdString();
            // The CSV command is recognised by its file argument; its file is read back after each
            // run, before the next run overwrites it.
            output.bytes[d] = output.arguments.contains(csv) ? FileBytes(csv) : run.out;
        }
        EXPECT_EQ(output.bytes[1], output.bytes[0]) << output.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(output.bytes[2], output.bytes[0]) << output.arguments.join(QLatin1Char(' ')).toStdString();
    }

    const QJsonObject statistics = QJsonDocument::fromJson(outputs[0].bytes[0]).object();
    const QJsonArray materials = statistics[QStringLiteral("materials")].toArray();
    // Two materials: the Latin and the Cyrillic spelling count as different names.
    ASSERT_EQ(materials.size(), 2);
    const QJsonObject brick = materials.at(0).toObject();
    // Latin letters come before Cyrillic in code point order, so "Brick" is listed first.
    EXPECT_EQ(brick[QStringLiteral("material")].toString(), QStringLiteral("Brick")) << "code point order";
    EXPECT_EQ(brick[QStringLiteral("count")].toInt(), 2);
    // Three Brick rows, but the NAN one is left out of count and mean, giving 0.8125.
    EXPECT_DOUBLE_EQ(brick[QStringLiteral("mean")].toDouble(), (0.125 + 1.5) / 2);
    EXPECT_EQ(brick[QStringLiteral("first")].toString(), QStringLiteral("2017-03-05T11:30:00"));
    EXPECT_EQ(brick[QStringLiteral("last")].toString(), QStringLiteral("2017-03-06T12:00:00"));
    // The NAN value is reported by record number rather than counted.
    EXPECT_EQ(brick[QStringLiteral("notANumberRecords")].toArray(), QJsonArray{QStringLiteral("4")});
    const QJsonObject kirpich = materials.at(1).toObject();
    EXPECT_EQ(kirpich[QStringLiteral("count")].toInt(), 2);
    // The month/day/year form of the Cyrillic row's second date is read as that day, so it becomes
    // the group's last moment.
    EXPECT_EQ(kirpich[QStringLiteral("last")].toString(), QStringLiteral("2017-09-18T10:00:00"));
    EXPECT_TRUE(statistics[QStringLiteral("overall")].toObject()[QStringLiteral("standardDeviation")].isDouble());

    const QJsonArray measurements =
        QJsonDocument::fromJson(outputs[1].bytes[0]).object()[QStringLiteral("measurements")].toArray();
    ASSERT_EQ(measurements.size(), 5);
    // The comma decimal of the first row parses to the same double as written with a point.
    EXPECT_EQ(measurements.at(0).toObject()[QStringLiteral("value")].toDouble(), 0.0345);
    EXPECT_EQ(measurements.at(0).toObject()[QStringLiteral("moment")].toString(),
              QStringLiteral("2017-03-05T09:07:03"));
    EXPECT_EQ(measurements.at(0).toObject()[QStringLiteral("rangeHigh")].toDouble(), 0.5);
    // The NAN measurement's value is JSON null.
    EXPECT_TRUE(measurements.at(3).toObject()[QStringLiteral("value")].isNull());

    const QString isoCsv = QString::fromUtf8(outputs[3].bytes[0]);
    // Rows end in CRLF, fields are separated by commas, and the month/day/year date comes out in
    // year-month-day form.
    EXPECT_TRUE(isoCsv.contains(QStringLiteral("\r\n3,Brick,0.10 - 2.00,0.1250,2017-03-05,11:30:00\r\n")))
        << isoCsv.toStdString();
}

// A workbook given where a project belongs is named for what it is, with the
// status of a command line that cannot run; no figure read from its bytes.
TEST(CliStatistics, AWorkbookIsNamedForWhatItIs)
{
    QTemporaryDir folder;
    LanguageOfRun russian(0);
    // A genuine workbook of the demo archive, exported as the window would with Russian texts.
    const QString book = ExportLikeTheWindow(ArchiveOfScenario(kScenarios + QStringLiteral("/demo.json")),
                                             folder.filePath(QStringLiteral("book.xlsx")));
    const CliRun run = RunCli({}, {QStringLiteral("stats"), book});
    // Treated as a command line that cannot run, with the usage status rather than the bad-file
    // status.
    EXPECT_EQ(run.exitCode, ceUsage) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("это книга Excel, а не файл проекта"))) << run.err.toStdString();
    // The message must not mention a column count, which shows no figure was read from the
    // workbook's bytes.
    EXPECT_FALSE(run.err.contains(QStringLiteral("столбцов"))) << run.err.toStdString();
}

} // namespace
