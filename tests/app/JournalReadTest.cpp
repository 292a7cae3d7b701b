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
#include "sim/SimulatedMeter.h"

#include <QCoreApplication>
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

} // namespace
