// Every archive read of the main window goes to the journal without asking,
// each measurement once, with both names the meter gave; the status line
// says how many were new. Against the simulated meter.

#include "tests/support/QuestionScript.h"
#include "tests/support/Recorder.h"

#include "app/JournalMenu.h"
#include "app/MainWindow.h"
#include "journal/JournalLocation.h"
#include "tests/support/TestPort.h"
#include "link/ExchangeWorker.h"
#include "link/LibUSB.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "windows/JournalModel.h"
#include "windows/JournalWindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        QCoreApplication::processEvents();
        EXPECT_EQ(form.JournalMenu1->JournalCount1->text(), QStringLiteral("5 новых, 0 уже в журнале"));
        // The first read was never saved: the second asks first.
        QuestionScript unsaved({QStringLiteral("Не сохранять")});
        form.Button1Click(form.Button1);
        QCoreApplication::processEvents();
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
