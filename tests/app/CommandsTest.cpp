// The main window's exchange commands: read archive, material settings and
// clock, against the simulated meter.

#include "tests/support/Recorder.h"

#include "app/AnalysisMenu.h"
#include "app/ArchiveStatusLine.h"
#include "app/MainWindow.h"
#include "link/ExchangeWorker.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "output/statistics/StatisticsText.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "tables/ArchiveStatistics.h"
#include "tables/ProjectFile.h"
#include "tests/support/TestPort.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"
#include "windows/ChartWindow.h"
#include "windows/ExchangeWidgets.h"
#include "windows/MaterialsWindow.h"
#include "windows/ProgressWindow.h"
#include "windows/StatisticsWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>

using tlmsim::Generation;

namespace {

// Fixture for the main window's commands. Each test builds its own simulated meter and form, and
// TearDown checks that the exchange has ended and the USB device is closed. A worker left running
// therefore fails the test that started it, not a later one.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override
    {
        // RunUntil polls the condition, here with a limit of 10000; the device check after it only
        // holds once the worker has let go of the meter.
        EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
        EXPECT_FALSE(LibUSB.IsDeviceOpen());
    }

    // Replaces the default scenario's records with count generated ones; the other arguments to
    // GenerateRecords are passed as they stand. A read of such a meter fills count data rows below
    // one header row, so 5 records give the 6 rows expected in the first test.
    static tlmsim::Scenario WithRecords(Generation generation, int count)
    {
        tlmsim::Scenario s = tlmsim::DefaultScenario(generation);
        s.Records = tlmsim::GenerateRecords(s, count, 3, {0, 0, 8, 2, 3, 17}, 1);
        return s;
    }

    // The services every form here is made with: boxes the form shows are kept for the assertions,
    // and SetOnPause hooks the worker's pauses.
    Recorder recorder;
};

TEST_F(Commands, ReadArchiveFillsTheMainTableBehindAModalProgressWindow)
{
    tlmsim::SimulatedMeter sim(WithRecords(Generation::Old, 5));
    TForm1 form(recorder);
    QPointer<TForm2> seen;
    // A zero timer fires only once Button1Click's modal loop is running, so it catches the
    // progress window while it is up; QPointer turns null when that window is destroyed, which the
    // check after the call relies on.
    QTimer::singleShot(0, [&] { seen = qobject_cast<TForm2*>(QApplication::activeModalWidget()); });
    form.Button1Click(form.Button1); // returns when the worker closes the window
    EXPECT_TRUE(seen.isNull()) << "the progress window is gone once the read has ended";
    const GridData& table = form.StringGrid1->Data();
    // 5 records plus the header row, in the 6 columns of the Old layout.
    EXPECT_EQ(table.RowCount(), 6);
    EXPECT_EQ(table.ColCount(), 6);
    EXPECT_EQ(table.Cell(0, 1), QStringLiteral("1"));
}

// The caption names the open project until a read replaces the table; a
// cancelled read leaves table and caption. The progress window has its first
// caption from the start, also on a read after a cancelled one.
TEST_F(Commands, AReadArchiveReplacesTheProjectInTheCaptionACancelledOneDoesNot)
{
    TForm1 form(recorder);
    QTemporaryDir dir;
    // A two-row project is saved and opened through the command line, which puts its file name in
    // the caption checked below.
    const QString project = dir.filePath(QStringLiteral("Arhive.tl"));
    GridData saved(6, 2);
    saved.SetCell(0, 1, QStringLiteral("1"));
    SaveProject(saved, project);
    form.CommandLine = {project};
    form.Action1Execute(nullptr);
    ASSERT_EQ(form.windowTitle(), QStringLiteral("ТЛМ — Arhive.tl"));

    QStringList captionsAtStart;
    // Notes the progress window's caption as it appears, then presses its Button1 to cancel; a
    // failed ASSERT here leaves only this lambda, not the test.
    const auto cancelAtOnce = [&captionsAtStart] {
        auto* progress = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        ASSERT_NE(progress, nullptr);
        captionsAtStart << progress->windowTitle();
        progress->Button1->click();
    };
    {
        tlmsim::Scenario s = tlmsim::DefaultScenario(Generation::Old);
        // A meter that never answers keeps the read in its connecting phase, so the cancel always
        // comes before the table could change.
        s.Fault.NeverAnswers = true;
        tlmsim::SimulatedMeter sim(s);
        // Two reads in a row, so the second progress window is also seen to start with the first
        // caption.
        for (int read = 0; read < 2; ++read) {
            QTimer::singleShot(0, cancelAtOnce);
            form.Button1Click(form.Button1);
            // Button1Click returns when the window closes, but the worker may still be ending; the
            // next read must wait for it or it would be refused as a second exchange.
            ASSERT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
        }
    }
    EXPECT_EQ(captionsAtStart, (QStringList{QStringLiteral("Подключение"), QStringLiteral("Подключение")}));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ТЛМ — Arhive.tl"));
    EXPECT_EQ(form.StringGrid1->Data().RowCount(), 2);

    // The silent meter has gone with its scope; this one answers, so 3 records replace the table
    // with 4 rows and the caption loses the project name.
    tlmsim::SimulatedMeter sim(WithRecords(Generation::Old, 3));
    form.Button1Click(form.Button1);
    EXPECT_EQ(form.StringGrid1->Data().RowCount(), 4);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ТЛМ"));
}

// A fresh read of either layout: the status line, the statistics and the
// chart follow it.
TEST_F(Commands, AReadIsFollowedByTheStatusLineStatisticsAndChart)
{
    for (Generation generation : {Generation::Old, Generation::New}) {
        tlmsim::SimulatedMeter sim(WithRecords(generation, 12));
        TForm1 form(recorder);
        form.Button1Click(form.Button1);
        const GridData& table = form.StringGrid1->Data();
        // New records read into 5 columns, Old ones into 6; both give 12 rows plus a header.
        ASSERT_EQ(table.ColCount(), generation == Generation::New ? 5 : 6);
        ASSERT_EQ(table.RowCount(), 13);
        // A few turns of the event loop let events posted after the read, such as the status
        // line's update, run before it is compared.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const ArchiveStatistics statistics = ComputeArchiveStatistics(table);
        // Each of the 12 records counts either as a value or as a not-a-number row.
        EXPECT_EQ(statistics.Overall.Values.Count + statistics.Overall.Values.NotANumberRows, 12);
        EXPECT_GT(statistics.Overall.Values.Count, 0);
        EXPECT_EQ(form.StatusLine1->text(), StatusLineText(statistics.Overall.Values, false));

        form.AnalysisMenu1->Statistics1->trigger();
        form.AnalysisMenu1->Chart1->trigger();
        // Both windows were opened by the menu actions as children of the form, so findChild
        // reaches them.
        auto* statisticsWindow = form.findChild<TStatisticsWindow*>();
        auto* chart = form.findChild<TChartWindow*>();
        ASSERT_TRUE(statisticsWindow && chart);
        EXPECT_EQ(MaterialStatisticsClipboardText(statisticsWindow->Statistics()),
                  MaterialStatisticsClipboardText(statistics));
        int points = 0;
        // Points are summed over all series; the next check expects one series per material.
        for (QLineSeries* series : chart->PointSeries())
            points += series->count();
        EXPECT_EQ(points, statistics.Overall.Values.Count) << "every record read has its date and time";
        EXPECT_EQ(chart->PointSeries().size(), statistics.Materials.size());
    }
}

TEST_F(Commands, MaterialSettingsReadsIntoTheMaterialWindow)
{
    tlmsim::SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    TForm1 form(recorder);
    QString firstName;
    // The user closes the window once the read has ended.
    QTimer poll;
    // Polled every 5 ms; the window is closed only once the exchange has ended, so its grid holds
    // what was read.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* window = qobject_cast<TForm3*>(QApplication::activeModalWidget());
        if (window && !ExchangeIsRunning()) {
            firstName = window->StringGrid1->Data().Cell(1, 1);
            window->close();
        }
    });
    poll.start(5);
    form.Button2Click(form.Button2);
    poll.stop();
    EXPECT_EQ(firstName, form.Meter().MaterialNames()[0]);
    // A name read from the meter, not one of the placeholder names that start with "Объект".
    EXPECT_FALSE(firstName.startsWith(QStringLiteral("Объект")));
}

// Another program holds the meter: every command that needs it ends at once
// with a box that says so, the progress window closes and the table stays.
TEST_F(Commands, AMeterHeldByAnotherProgramIsReportedInABox)
{
    // Refusal::Busy makes the meter look held by another program.
    tlmsim::SimulatedMeter sim(WithRecords(Generation::Old, 3), tlmsim::Refusal::Busy);
    TForm1 form(recorder);
    form.StringGrid1->Data().SetCell(0, 1, QStringLiteral("kept"));
    // Each language runs the read (Button1) and the clock (SpeedButton1), so four boxes come, the
    // first two in language 0.
    for (const int language : {0, 1}) {
        form.ApplyLanguage(language);
        form.Button1Click(form.Button1); // returns once the progress window has closed
        ASSERT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
        form.SpeedButton1Click(form.SpeedButton1);
        ASSERT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
    }
    // Language 0 again, so the form ends in the language the later checks assume.
    form.ApplyLanguage(0);
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const int language = i < 2 ? 0 : 1;
        EXPECT_EQ(boxes[i].Text, WorkerTexts::MeterBusyBox[language]);
        EXPECT_EQ(boxes[i].Caption, MainTexts.Error[language]);
        EXPECT_EQ(boxes[i].Icon, MessageIcon::Error);
    }
    EXPECT_EQ(form.StringGrid1->Data().Cell(0, 1), QStringLiteral("kept"));
    EXPECT_TRUE(sim.Meter().Requests().empty()) << "nothing is sent to a meter another program holds";
}

TEST_F(Commands, ClosingTheMaterialWindowDuringTheReadStopsTheWorker)
{
    tlmsim::Scenario s = tlmsim::DefaultScenario(Generation::Old);
    // The silent meter keeps the material read going, so the close below always lands while the
    // worker runs.
    s.Fault.NeverAnswers = true; // the worker keeps retrying the version
    tlmsim::SimulatedMeter sim(s);
    TForm1 form(recorder);
    // After 300 ms, whatever modal window is up (the material window) is closed, as a user would.
    QTimer::singleShot(300, [] {
        if (QWidget* window = QApplication::activeModalWidget())
            window->close();
    });
    form.Button2Click(form.Button2);
    EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 5000));
}

TEST_F(Commands, ClockRunsWithoutAWindowAndASecondCommandIsRefusedMeanwhile)
{
    tlmsim::SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    std::atomic<bool> inPause{false};
    std::atomic<bool> release{false};
    // The hook blocks the first 300 ms pause until release is set. The main thread goes on
    // meanwhile, so the hook runs on the worker's thread, and the clock set stays in progress
    // while two more commands arrive.
    recorder.SetOnPause([&](int ms) {
        if (ms == 300 && !inPause) {
            inPause = true;
            while (!release)
                QThread::msleep(1);
        }
    });
    TForm1 form(recorder);
    form.SpeedButton1Click(form.SpeedButton1);
    ASSERT_TRUE(RunUntil([&] { return inPause.load(); }));
    // Both this read and the second clock click are refused with the busy box, which makes boxes 0
    // and 1; box 2 is the clock set's own success.
    form.Button1Click(form.Button1); // refused: no progress window, no second worker
    form.SpeedButton1Click(form.SpeedButton1);
    release = true;
    ASSERT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }));
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Text, Tr(WorkerTexts::ExchangeBusy));
    EXPECT_EQ(boxes[1].Text, Tr(WorkerTexts::ExchangeBusy));
    EXPECT_EQ(boxes[2].Text, QStringLiteral("Время установлено успешно"));
    // One payload only: the refused clock click sent nothing.
    EXPECT_EQ(sim.Meter().Payloads().size(), 1u) << "one clock set only";
}

// A meter that is found but never answers: the clock set gives up after a
// bounded number of attempts with one box, and the meter is free again.
TEST_F(Commands, AClockSetThatCannotReachTheMeterEndsAndFreesIt)
{
    tlmsim::Scenario s = tlmsim::DefaultScenario(Generation::New);
    s.Fault.NeverAnswers = true;
    tlmsim::SimulatedMeter sim(s);
    TForm1 form(recorder);
    form.SpeedButton1Click(form.SpeedButton1);
    // A limit of 60000, as the retries on a silent meter take their time.
    ASSERT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 60000)) << "the clock set never gave up";
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Ошибка связи"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes[0].Icon, MessageIcon::Error);
    int versionRequests = 0;
    // Version requests are counted, since they are what a meter that never answers keeps getting;
    // the bound is at most 8.
    for (const auto& request : sim.Meter().Requests())
        versionRequests += request.Command == cmdReadVersion ? 1 : 0;
    EXPECT_LE(versionRequests, 8);
    EXPECT_TRUE(sim.Meter().Payloads().empty());
    // A false from RefuseSecondExchange here means a new command would be taken, so the failed
    // clock set left nothing running.
    EXPECT_FALSE(RefuseSecondExchange(recorder, form.Meter())) << "other commands are taken again";
}

TEST_F(Commands, ExitDuringAClockSetEndsTheApplicationCleanly)
{
    tlmsim::SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    std::atomic<bool> inPause{false};
    recorder.SetOnPause([&](int ms) {
        if (ms == 300) {
            inPause = true;
            QThread::msleep(100); // real pauses, so Exit comes in the middle
        }
    });
    // On the heap, as WA_DeleteOnClose deletes the form when Exit closes it; a form on the stack
    // would be deleted twice.
    auto* form = new TForm1(recorder);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->SpeedButton1Click(form->SpeedButton1);
    // Exit comes 150 ms on, while the worker sleeps in its 300 ms pause hook.
    QTimer::singleShot(150, form, [form] { form->Exit1Click(form->Exit1); });
    // A hang fails the test; the timer goes with it, so it cannot end the
    // event loop of a later test (a read's progress window) ten seconds on.
    QTimer hang;
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    hang.start(10000);
    // exec returns 0 when Exit ends the application, or 3 when the hang timer fires first.
    const int code = qApp->exec();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(inPause);
    EXPECT_FALSE(ExchangeIsRunning());
    // No thread of the program is left after the application ended.
    EXPECT_EQ(TThread::RunningCount(), 0);
    EXPECT_TRUE(recorder.Boxes().empty()) << "the stopped worker shows no box";
}

} // namespace
