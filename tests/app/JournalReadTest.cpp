// Every archive read of the main window goes to the journal without asking,
// each measurement once, with both names the meter gave; the status line
// says how many were new, and where they came from carries the meter's
// version text. A read that lost records through the link says so in a box
// and keeps only what was read. Against the simulated meter.

#include "tests/support/QuestionScript.h"
#include "tests/support/Recorder.h"

#include "app/AnalysisMenu.h"
#include "app/JournalMenu.h"
#include "app/MainWindow.h"
#include "journal/JournalLocation.h"
#include "link/ExchangeWorker.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "tables/Archive.h"
#include "tables/ArchiveSort.h"
#include "tables/ArchiveStatistics.h"
#include "tests/support/TestPort.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"
#include "windows/ChartWindow.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"
#include "windows/StatisticsWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using SimGeneration = tlmsim::Generation;

namespace {

TEST(JournalRead, AReadGoesToTheJournalOnceWithBothNames)
{
    QTemporaryDir folder;
    const QString place = folder.filePath(QStringLiteral("journal.sqlite"));
    JournalSettings::SetLocation(place);
    JournalSettings::SetAdding(true);
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(tlmsim::Generation::New);
    scenario.Records = tlmsim::GenerateRecords(scenario, 5, 3, {0, 0, 8, 2, 3, 17}, 1);
    tlmsim::SimulatedMeter sim(scenario);
    MaterialNameTable names;
    {
        TestServices services;
        TForm1 form(services);
        form.Button1Click(form.Button1);
        EXPECT_TRUE(RunUntil([&] { return form.JournalMenu1->AddsPending() == 0; }, 60000));
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("5 новых, 0 уже в журнале"));
        // The first read was never saved: the second asks first.
        QuestionScript unsaved(services, {QStringLiteral("Не сохранять")});
        form.Button1Click(form.Button1);
        EXPECT_TRUE(RunUntil([&] { return form.JournalMenu1->AddsPending() == 0; }, 60000));
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("0 новых, 5 уже в журнале"));
        names = form.Meter().MaterialNames();
    }
    const auto entries = OpenChosenJournal(place)->List({});
    ASSERT_EQ(entries.size(), 5u);
    const Measurement& first = entries[0].Taken;
    ASSERT_GE(first.MaterialIndex, 0);
    EXPECT_EQ(first.MaterialRu, names[2 * first.MaterialIndex]);
    EXPECT_EQ(first.MaterialEn, names[2 * first.MaterialIndex + 1]);
    EXPECT_FALSE(first.MaterialEn.isEmpty());
    EXPECT_TRUE(entries[0].Source.ReadAt.isValid());
    JournalSettings::SetLocation(QString());
    EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
    EXPECT_FALSE(LibUSB.IsDeviceOpen());
}

// The firmware's name, its zero byte as a blank, and its date.
QString VersionTextOf(SimGeneration generation)
{
    return generation == SimGeneration::New ? QStringLiteral("TLM-1.1 fw 2.03 20.02.2017")
                                            : QStringLiteral("TLM-1.1 fw 1.07 15.03.2014");
}

tlmsim::Scenario FiveRecords(SimGeneration generation)
{
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(generation);
    scenario.Records = tlmsim::GenerateRecords(scenario, 5, 3, {0, 0, 8, 2, 3, 17}, 1);
    return scenario;
}

std::vector<std::int64_t> NumbersIn(const std::vector<JournalEntry>& entries)
{
    std::vector<std::int64_t> numbers;
    for (const JournalEntry& entry : entries)
        numbers.push_back(entry.Taken.RecordNumber);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

class JournalReadOf : public ::testing::TestWithParam<SimGeneration> {
protected:
    void SetUp() override
    {
        place_ = folder_.filePath(QStringLiteral("journal.sqlite"));
        JournalSettings::SetLocation(place_);
        JournalSettings::SetAdding(true);
    }
    void TearDown() override
    {
        JournalSettings::SetLocation(QString());
        EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
        EXPECT_FALSE(LibUSB.IsDeviceOpen());
    }

    std::vector<JournalEntry> Entries() const { return OpenChosenJournal(place_)->List({}); }

    QTemporaryDir folder_;
    QString place_;
};

TEST_P(JournalReadOf, EveryMeasurementCarriesTheMetersVersionText)
{
    tlmsim::SimulatedMeter sim(FiveRecords(GetParam()));
    {
        TestServices services;
        TForm1 form(services);
        form.Button1Click(form.Button1);
        QCoreApplication::processEvents();
    }
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 5u);
    for (const JournalEntry& entry : entries)
        EXPECT_EQ(entry.Source.MeterVersion, VersionTextOf(GetParam()));
}

// The request of the third of five records fails once: the old meter's read
// goes on with the fourth, the new one's record loop stops there. The table
// and the journal hold what was read and nothing for what was not; a box
// after the read says how many the link lost, in the window's language.
TEST_P(JournalReadOf, ARecordLostThroughTheLinkIsSaidAndLeftOut)
{
    const bool isNew = GetParam() == SimGeneration::New;
    const std::vector<std::int64_t> read =
        isNew ? std::vector<std::int64_t>{1, 2} : std::vector<std::int64_t>{1, 2, 4, 5};
    const int unread = 5 - int(read.size());
    Recorder recorder;
    for (const int language : {0, 1}) {
        tlmsim::Scenario scenario = FiveRecords(GetParam());
        tlmsim::TransferFault fault;
        fault.Dir = tlmsim::Direction::Write;
        fault.Command = cmdReadRecord;
        fault.Number = 3; // the request of record 2
        scenario.Fault.Transfers.push_back(fault);
        tlmsim::SimulatedMeter sim(scenario);
        TForm1 form(recorder);
        form.ApplyLanguage(language);
        form.Button1Click(form.Button1); // returns once the read has ended
        QCoreApplication::processEvents();

        const GridData& table = form.StringGrid1->Data();
        ASSERT_EQ(table.RowCount(), int(read.size()) + 1);
        for (std::size_t k = 0; k < read.size(); ++k)
            EXPECT_EQ(table.Cell(0, int(k) + 1), QString::number(read[k])) << "row " << k + 1;
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), std::size_t(language) + 1) << "one box per read";
        const ShownBox& box = boxes.back();
        EXPECT_EQ(box.Text, language == 0 ? QStringLiteral("Не удалось прочитать %1 из 5 записей").arg(unread)
                                          : QStringLiteral("%1 of 5 records could not be read").arg(unread));
        EXPECT_EQ(box.Caption, MainTexts.Warning[language]);
        EXPECT_EQ(box.Icon, MessageIcon::Error);
    }
    const auto entries = Entries();
    EXPECT_EQ(NumbersIn(entries), read) << "the journal holds only what was read";
    for (const JournalEntry& entry : entries)
        EXPECT_EQ(entry.Source.MeterVersion, VersionTextOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, JournalReadOf, ::testing::Values(SimGeneration::Old, SimGeneration::New),
                         [](const ::testing::TestParamInfo<SimGeneration>& info) {
                             return std::string(info.param == SimGeneration::New ? "New" : "Old");
                         });

// The journal window's rows in the main window's table: an unsaved read is
// asked about first, as before an opened file; a cancel keeps it.
TEST(JournalRead, TheJournalWindowsRowsBecomeTheArchiveTableAfterTheQuestion)
{
    QTemporaryDir folder;
    JournalSettings::SetLocation(folder.filePath(QStringLiteral("journal.sqlite")));
    JournalSettings::SetAdding(true);
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(tlmsim::Generation::New);
    scenario.Records = tlmsim::GenerateRecords(scenario, 6, 3, {0, 0, 8, 2, 3, 17}, 1);
    tlmsim::SimulatedMeter sim(scenario);
    TestServices services;
    TForm1 form(services);
    form.Button1Click(form.Button1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(form.ArchiveUnsaved());
    ASSERT_TRUE(RunUntil([&] { return form.JournalMenu1->AddsPending() == 0; }, 10000));
    form.JournalMenu1->JournalWindow1->trigger();
    TJournalWindow* window = form.JournalMenu1->OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isModal()) << "the table it fills stays in view";
    form.JournalMenu1->JournalWindow1->trigger();
    EXPECT_EQ(form.JournalMenu1->OpenWindow(), window) << "one journal window";
    for (const int row : {1, 4})
        window->Table->selectionModel()->select(window->Model().index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const GridData chosen = window->ChosenTable();
    const GridData& table = form.StringGrid1->Data();
    {
        QuestionScript cancel(services, {QStringLiteral("Отмена")});
        window->OpenAsArchiveAction->trigger();
        ASSERT_EQ(cancel.asked.size(), 1u);
        EXPECT_EQ(table.RowCount(), 7) << "the read stays";
    }
    {
        QuestionScript discard(services, {QStringLiteral("Не сохранять")});
        window->OpenAsArchiveAction->trigger();
        EXPECT_EQ(discard.asked.size(), 1u);
    }
    ASSERT_EQ(table.RowCount(), 3);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < chosen.ColCount(); ++col)
            EXPECT_EQ(table.Cell(col, row), chosen.Cell(col, row));
    EXPECT_FALSE(form.ArchiveUnsaved()) << "kept in the journal: nothing to lose";
    // Beside the table, the typed archive of the rows sent, each row showing its own.
    const Archive& shown = form.ShownArchive();
    EXPECT_EQ(shown.Source, ArchiveSource::Journal);
    ASSERT_EQ(shown.Taken.size(), 2u);
    for (int row = 1; row < 3; ++row) {
        const Measurement* m = MeasurementOfRow(shown.Taken, table, row);
        ASSERT_NE(m, nullptr) << row;
        EXPECT_EQ(QString::number(m->RecordNumber), table.Cell(0, row));
        EXPECT_GE(m->MaterialIndex, 0) << "the number the read gave it";
    }
    window->OpenAsArchiveAction->trigger(); // no question now
    JournalSettings::SetLocation(QString());
    EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
}

// What the window adds to the journal after a read is the read's typed
// archive: every measurement with its number, value, range, moment, the
// material's number and both names, and the read's moment and version text.
TEST_P(JournalReadOf, TheAdditionsOfAReadAreItsTypedArchive)
{
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(GetParam());
    scenario.Records = tlmsim::GenerateRecords(scenario, 40, 7, {0, 0, 8, 2, 3, 17}, 1);
    tlmsim::SimulatedMeter sim(scenario);
    Recorder recorder;
    Archive read;
    {
        TForm1 form;
        form.ApplyLanguage(1);
        form.Button1Click(form.Button1);
        EXPECT_TRUE(recorder.Boxes().empty()) << "the whole archive read";
        ASSERT_TRUE(RunUntil([&] { return form.JournalMenu1->AddsPending() == 0; }, 60000));
        read = form.ShownArchive();
        const GridData& table = form.StringGrid1->Data();
        for (int row = 1; row < table.RowCount(); ++row)
            EXPECT_EQ(table.RowTag(row), row - 1) << "row j + 1 shows record j";
    }
    EXPECT_EQ(read.Source, ArchiveSource::MeterRead);
    EXPECT_EQ(read.Provenance.MeterVersion, VersionTextOf(GetParam()));
    ASSERT_EQ(read.Taken.size(), 40u);
    std::vector<JournalEntry> entries = Entries();
    ASSERT_EQ(entries.size(), read.Taken.size());
    std::sort(entries.begin(), entries.end(),
              [](const JournalEntry& a, const JournalEntry& b) { return a.Taken.RecordNumber < b.Taken.RecordNumber; });
    for (std::size_t k = 0; k < entries.size(); ++k) {
        SCOPED_TRACE(k);
        const Measurement& added = entries[k].Taken;
        const Measurement& m = read.Taken[k];
        EXPECT_EQ(added.RecordNumber, m.RecordNumber);
        EXPECT_EQ(added.ValueKey(), m.ValueKey());
        EXPECT_EQ(added.HasRange(), m.HasRange());
        if (m.HasRange()) {
            EXPECT_EQ(added.RangeLowKey(), m.RangeLowKey());
            EXPECT_EQ(added.RangeHighKey(), m.RangeHighKey());
        }
        EXPECT_EQ(QDateTime(added.Date, added.Time), QDateTime(m.Date, m.Time));
        EXPECT_EQ(added.MaterialIndex, m.MaterialIndex);
        EXPECT_EQ(added.MaterialRu, m.MaterialRu);
        EXPECT_EQ(added.MaterialEn, m.MaterialEn);
        EXPECT_EQ(added.Source, m.Source);
        EXPECT_EQ(entries[k].Source.MeterVersion, read.Provenance.MeterVersion);
        EXPECT_EQ(entries[k].Source.ReadAt.toSecsSinceEpoch(), read.Provenance.ReadAt.toSecsSinceEpoch());
        EXPECT_TRUE(entries[k].Source.File.isEmpty());
    }
}

// A meter whose material table names two materials alike (sim/scenarios/
// twin-names.json: "Бетон" as materials 4 and 12). The table's texts cannot
// tell them apart; the read's typed archive can, and so the journal, the
// statistics and the chart keep each measurement with its own material.
TEST(JournalRead, TwoMaterialsOfOneNameKeepTheirOwnNumbers)
{
    QTemporaryDir folder;
    const QString place = folder.filePath(QStringLiteral("journal.sqlite"));
    JournalSettings::SetLocation(place);
    JournalSettings::SetAdding(true);
    const tlmsim::Scenario scenario = tlmsim::LoadScenario(tlmsim::ShippedScenario("twin-names.json"));
    tlmsim::SimulatedMeter sim(scenario);
    Recorder recorder;
    std::map<std::int64_t, int> numberOfRecord;
    for (const tlmsim::RecordSpec& record : scenario.Records)
        numberOfRecord[record.Number] = record.Material;
    {
        TForm1 form;
        form.Button1Click(form.Button1);
        ASSERT_TRUE(RunUntil([&] { return form.JournalMenu1->AddsPending() == 0; }, 60000));
        GridData& table = form.StringGrid1->Data();
        ASSERT_EQ(table.RowCount(), 8);
        // A sort first: the windows find each row's measurement wherever it stands.
        SortByColumn(table, 3, -1);
        form.StringGrid1->FlushChanges();

        // The texts alone: one "Бетон" of six measurements.
        const ArchiveStatistics ofTexts = ComputeArchiveStatistics(table);
        ASSERT_EQ(ofTexts.Materials.size(), 2u);
        EXPECT_EQ(ofTexts.Materials[0].Values.Count, 6);

        form.AnalysisMenu1->Statistics1->trigger();
        form.AnalysisMenu1->Chart1->trigger();
        auto* statistics = form.findChild<TStatisticsWindow*>();
        auto* chart = form.findChild<TChartWindow*>();
        ASSERT_TRUE(statistics && chart);
        // Бетон (material 4): 0,20, 0,30, 0,25; Бетон (material 12): 1,10, 1,20, 1,30.
        const struct {
            int Index;
            int Count;
            double Mean;
            const char* Label;
        } concretes[] = {{3, 3, 0.25, "Бетон (материал 4)"}, {11, 3, 1.2, "Бетон (материал 12)"}};
        const std::vector<MaterialStatistics>& materials = statistics->Statistics().Materials;
        ASSERT_EQ(materials.size(), 3u);
        for (std::size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(concretes[k].Label);
            EXPECT_EQ(materials[k].Material, QStringLiteral("Бетон"));
            EXPECT_EQ(materials[k].MaterialIndex, concretes[k].Index);
            EXPECT_EQ(materials[k].Values.Count, concretes[k].Count);
            EXPECT_NEAR(materials[k].Values.Mean, concretes[k].Mean, 1e-12);
            EXPECT_EQ(statistics->Table->item(static_cast<int>(k), 0)->text(), QString::fromUtf8(concretes[k].Label));
            const MaterialPoints& series = chart->Points().Materials[k];
            EXPECT_EQ(series.MaterialIndex, concretes[k].Index);
            EXPECT_EQ(series.Points.size(), static_cast<std::size_t>(concretes[k].Count));
            EXPECT_TRUE(chart->PointSeries()[k]->name().startsWith(QString::fromUtf8(concretes[k].Label)));
            for (const ChartPoint& point : series.Points)
                EXPECT_EQ(numberOfRecord[point.Number.toLongLong()], concretes[k].Index) << point.Number.toStdString();
        }
        EXPECT_EQ(materials[2].Material, QStringLiteral("Пенополистирол"));
        EXPECT_EQ(materials[2].MaterialIndex, -1);

        // A click on a point of material 12 selects that record's row after the sort.
        chart->SelectPointRow({1, 0});
        const int row = table.Selection().Top;
        EXPECT_EQ(table.Cell(0, row), chart->Points().Materials[1].Points[0].Number);
        EXPECT_EQ(MeasurementOfRow(form.ShownArchive().Taken, table, row)->MaterialIndex, 11);
    }
    const auto entries = OpenChosenJournal(place)->List({});
    ASSERT_EQ(entries.size(), 7u);
    for (const JournalEntry& entry : entries)
        EXPECT_EQ(entry.Taken.MaterialIndex, numberOfRecord[entry.Taken.RecordNumber])
            << "record " << entry.Taken.RecordNumber;
    JournalSettings::SetLocation(QString());
    EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
    EXPECT_FALSE(LibUSB.IsDeviceOpen());
}

} // namespace
