// Every archive read of the main window goes to the journal without asking,
// each measurement once, with both names the meter gave; the status line
// says how many were new, and where they came from carries the meter's
// version text. A read that lost records through the link says so in a box
// and keeps only what was read. Against the simulated meter.

#include "tests/support/QuestionScript.h"
#include "tests/support/Recorder.h"

#include "app/JournalMenu.h"
#include "app/MainWindow.h"
#include "journal/JournalLocation.h"
#include "link/ExchangeWorker.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "tests/support/TestPort.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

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
        TForm1 form;
        form.Button1Click(form.Button1);
        EXPECT_TRUE(RunUntil([&] { return form.JournalMenu1->AddsPending() == 0; }, 60000));
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("5 новых, 0 уже в журнале"));
        // The first read was never saved: the second asks first.
        QuestionScript unsaved({QStringLiteral("Не сохранять")});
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
        TForm1 form;
        form.Button1Click(form.Button1);
        QCoreApplication::processEvents();
    }
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 5u);
    for (const JournalEntry& entry : entries)
        EXPECT_EQ(entry.Source.MeterVersion, VersionTextOf(GetParam()));
}

// The request of the third of five records fails once: the old meter's read
// goes on with the fourth, the new one asks again and loses nothing. The
// table and the journal hold what was read and nothing for what was not; a
// box after the read says how many the link lost, in the window's language.
TEST_P(JournalReadOf, ARecordLostThroughTheLinkIsSaidAndLeftOut)
{
    const bool isNew = GetParam() == SimGeneration::New;
    const std::vector<std::int64_t> read =
        isNew ? std::vector<std::int64_t>{1, 2, 3, 4, 5} : std::vector<std::int64_t>{1, 2, 4, 5};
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
        TForm1 form;
        form.ApplyLanguage(language);
        form.Button1Click(form.Button1); // returns once the read has ended
        QCoreApplication::processEvents();

        const GridData& table = form.StringGrid1->Data();
        ASSERT_EQ(table.RowCount(), int(read.size()) + 1);
        for (std::size_t k = 0; k < read.size(); ++k)
            EXPECT_EQ(table.Cell(0, int(k) + 1), QString::number(read[k])) << "row " << k + 1;
        const auto boxes = recorder.Boxes();
        if (unread == 0) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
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
    TForm1 form;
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
        QuestionScript cancel({QStringLiteral("Отмена")});
        window->OpenAsArchiveAction->trigger();
        ASSERT_EQ(cancel.asked.size(), 1u);
        EXPECT_EQ(table.RowCount(), 7) << "the read stays";
    }
    {
        QuestionScript discard({QStringLiteral("Не сохранять")});
        window->OpenAsArchiveAction->trigger();
        EXPECT_EQ(discard.asked.size(), 1u);
    }
    ASSERT_EQ(table.RowCount(), 3);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < chosen.ColCount(); ++col)
            EXPECT_EQ(table.Cell(col, row), chosen.Cell(col, row));
    EXPECT_FALSE(form.ArchiveUnsaved()) << "kept in the journal: nothing to lose";
    window->OpenAsArchiveAction->trigger(); // no question now
    JournalSettings::SetLocation(QString());
    EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
}

} // namespace
