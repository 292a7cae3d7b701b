// An archive read from the simulated meter and never saved: the question
// before it would be lost (another read, another project, the end), and the
// new table it makes (no selection, the material column as wide as its names).

#include "tests/support/QuestionScript.h"
#include "tests/support/Recorder.h"

#include "app/MainWindow.h"
#include "link/ExchangeWorker.h"
#include "platform/FileDialog.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "tables/ProjectFile.h"
#include "tests/support/TestPort.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tlmsim::Generation;

namespace {

// Drives the main window against a simulated meter to cover the question asked before an unsaved
// archive would be lost. The fixture's file-dialog handler logs the object name of every dialog
// the window opens. It cancels that dialog while chosen is empty and accepts chosen as the file
// name once a test sets it. QuestionScript answers each question with a scripted button and
// records what was asked. Each test must let the exchange worker finish before its next command
// and before teardown.
class UnsavedRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        scenario = tlmsim::DefaultScenario(Generation::Old);
        // The generated records feed the simulated meter that each test builds from this scenario.
        scenario.Records = tlmsim::GenerateRecords(scenario, 4, 3, {0, 0, 8, 2, 3, 17}, 1);
        recorder.SetFileDialogHandler([this](TFileDialog& dialog) {
            dialogs << dialog.objectName();
            // An empty chosen makes the dialog report a cancel, which is how a cancelled save is
            // simulated.
            if (chosen.isEmpty())
                return false;
            dialog.FileName = chosen;
            return true;
        });
    }
    void TearDown() override
    {
        // The worker must end before the form and the simulated meter are destroyed at the end of
        // the test body.
        EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
        // Cleared so that a later test's dialogs do not reach a lambda holding this fixture's
        // pointer.
        recorder.SetFileDialogHandler({});
    }

    tlmsim::Scenario scenario;
    Recorder recorder;
    QStringList dialogs;
    QString chosen;
    QTemporaryDir dir;
};

TEST_F(UnsavedRead, ANewReadAnotherProjectAndTheEndAskFirst)
{
    tlmsim::SimulatedMeter sim(scenario);
    TForm1 form(recorder);
    form.show();
    // A selection set before the read must not survive into the table the read creates.
    form.StringGrid1->SelectCells(GridRect{1, 2, 3, 4});
    form.Button1Click(form.Button1);
    ASSERT_EQ(form.StringGrid1->Data().RowCount(), 5);
    // A fresh read counts as unsaved at once, before any edit is made.
    ASSERT_TRUE(form.ArchiveUnsaved());
    // The worker ends just after the window it closed: a second command waits for it.
    ASSERT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
    EXPECT_EQ(form.StringGrid1->Data().Selection(), (GridRect{1, 1, 1, 1})) << "a new table has no selection";
    const GridData& table = form.StringGrid1->Data();
    // Widths are measured with the grid's own font, so every material name in column 1, header row
    // included, must fit.
    const QFontMetrics metrics(form.StringGrid1->font());
    for (int row = 0; row < table.RowCount(); ++row)
        EXPECT_GE(table.ColWidth(1), metrics.horizontalAdvance(table.Cell(1, row))) << row;

    {
        // Cancel answers all three questions in turn: a new read, the triggered action and the
        // close.
        QuestionScript questions(recorder, {QStringLiteral("Отмена")});
        form.Button1Click(form.Button1);
        form.N2->trigger();
        form.close();
        // Cancel is honoured at every point: no file dialog opens, the window stays open and no
        // exchange starts.
        ASSERT_EQ(questions.asked.size(), 3u);
        EXPECT_EQ(questions.asked[0].Buttons,
                  (QStringList{QStringLiteral("Сохранить"), QStringLiteral("Не сохранять"), QStringLiteral("Отмена")}));
        EXPECT_TRUE(dialogs.isEmpty()) << "no open dialog after a cancel";
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(ExchangeIsRunning());
    }
    {
        // "Save" is "Create Project"; a cancelled save dialog keeps the table.
        QuestionScript questions(recorder, {QStringLiteral("Сохранить")});
        // Save leads to the file dialog named SaveDialog2. Because chosen is still empty, that
        // dialog is cancelled and the window stays open with the read unsaved.
        form.close();
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("SaveDialog2")});
        EXPECT_TRUE(form.isVisible());
    }
    {
        // With chosen set, the same path accepts the file, writes it and lets the close go
        // through.
        chosen = dir.filePath(QStringLiteral("read.tl"));
        QuestionScript questions(recorder, {QStringLiteral("Сохранить")});
        form.close();
        EXPECT_TRUE(QFile::exists(chosen));
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.ArchiveUnsaved());
    }
    // Saved: nothing to ask.
    form.show();
    // No QuestionScript is active here, so a close that still asked a question would fail to close
    // the window.
    form.close();
    EXPECT_FALSE(form.isVisible());
}

// Answering "do not save" lets a second read replace an edited table. The archive counts as
// unsaved again because it is a new read.
TEST_F(UnsavedRead, DiscardLetsTheNextReadReplaceIt)
{
    tlmsim::SimulatedMeter sim(scenario);
    TForm1 form(recorder);
    form.Button1Click(form.Button1);
    ASSERT_TRUE(form.ArchiveUnsaved());
    // As in the test above, the worker must finish before the second read can start.
    ASSERT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
    // The edit marks the table, so a value still present after the second read would mean the read
    // did not replace it.
    form.StringGrid1->Data().SetCell(3, 1, QStringLiteral("edited"));
    QuestionScript questions(recorder, {QStringLiteral("Не сохранять")});
    form.Button1Click(form.Button1);
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(form.StringGrid1->Data().Cell(3, 1), QStringLiteral("edited")) << "read again";
    EXPECT_TRUE(form.ArchiveUnsaved());
}

} // namespace
