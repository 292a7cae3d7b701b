// The exchange worker against the simulated meter, through the real binding
// and the real libusb 0.1. Pauses are recorded instead of slept.

#include "tests/support/FormatsScope.h"
#include "tests/support/Recorder.h"

#include "link/Checksums.h"
#include "link/ExchangeWorker.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "link/Records.h"
#include "platform/Locale.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "tables/ArchiveTable.h"
#include "tables/MaterialsGrid.h"
#include "tests/support/StartWithWidgets.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"
#include "windows/MaterialsWindow.h"
#include "windows/ProgressWindow.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <optional>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <numeric>

using tlmsim::Generation;
using tlmsim::Scenario;
using tlmsim::SimulatedMeter;

namespace {

// Builds expected pause lists: `times` copies of one pause in ms.
std::vector<int> Repeated(int pause, int times)
{
    return std::vector<int>(static_cast<std::size_t>(times), pause);
}

// Takes `a` by value, so the caller's list stays as it was.
std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The pauses every exchange opens with: two of 300 ms while connecting and 80 ms for the version,
// 680 ms in all, as the clock test relies on.
const std::vector<int> kConnectAndVersion{300, 300, 80};

// Converts the simulator's UTF-8 names so they can be compared with the texts the worker wrote
// into tables.
QString Ru(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The requests the meter took, as (command, index) pairs.
std::vector<std::pair<int, int>> RequestsOf(const SimulatedMeter& sim)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& r : sim.Meter().Requests())
        out.emplace_back(r.Command, r.Index);
    return out;
}

std::vector<int> IndexesOf(const SimulatedMeter& sim, int command)
{
    std::vector<int> out;
    for (const auto& r : sim.Meter().Requests())
        if (r.Command == command)
            out.push_back(r.Index);
    return out;
}

// The time bytes run in the order seconds, minutes, hours, day, month, two-digit year, as the
// first row's expected date and time in the archive test show.
tlmsim::RecordSpec Record(int number, float value, float low, float high, std::array<std::uint8_t, 6> time,
                          int material)
{
    tlmsim::RecordSpec r;
    r.Number = number;
    r.Value = value;
    r.RangeLow = low;
    r.RangeHigh = high;
    r.Time = time;
    r.Material = static_cast<std::uint8_t>(material);
    return r;
}

// The default scenario of a generation with `count` generated records, for tests that only need an
// archive of a given size.
Scenario ArchiveOf(Generation generation, int count)
{
    Scenario s = tlmsim::DefaultScenario(generation);
    s.Records = tlmsim::GenerateRecords(s, count, 7, {0, 0, 8, 2, 3, 17}, 1);
    return s;
}

class Exchange : public ::testing::Test {
protected:
    // ResetTestPort clears the port state left by the previous test. formats_ sets a point and a
    // fixed date format, and TearDown resets it so FormatsScope puts the regional formats back.
    void SetUp() override
    {
        Lang = 0;
        ResetTestPort();
        formats_.emplace('.', "dd.MM.yyyy");
    }
    void TearDown() override
    {
        // Every test must end with no exchange running and the device closed, whatever it
        // cancelled or closed on the way.
        EXPECT_TRUE(RunUntil([] { return !ExchangeIsRunning(); }, 10000));
        EXPECT_FALSE(LibUSB.IsDeviceOpen()) << "every operation closes the meter";
        formats_.reset();
        Lang = 0;
    }

    // The archive table as the main window sets it up.
    static void SetUpArchiveGrid(TStringGrid& grid)
    {
        // Six columns and nine rows with the headers ArchiveHeaders gives for the old generation.
        // A read reshapes the table, while a cancelled or failed read must leave these nine rows
        // as they are.
        GridData& data = grid.Data();
        data.SetColCount(6);
        data.SetRowCount(9);
        const QStringList header = ArchiveHeaders(0);
        for (int col = 0; col < header.size(); ++col)
            data.SetCell(col, 0, header[col]);
    }

    // Takes an int so the op... constants pass as they are. Any widget may be null, and the
    // recorder collects the pauses and boxes instead of sleeping and showing them.
    BMTreadUSB* Start(int operation, QProgressBar* gauge, QWidget* window, QLabel* label, TStringGrid* grid)
    {
        return StartWithWidgets(recorder, static_cast<Operation>(operation), gauge, window, label, grid);
    }

    // Waits until the exchange ends; returns false if it is still running after the timeout.
    static bool RunToEnd(int timeoutMs = 60000)
    {
        return RunUntil([] { return !ExchangeIsRunning(); }, timeoutMs);
    }

    // An archive read into a fresh archive table, to its end.
    bool ReadArchiveWithoutWindow(TStringGrid& grid)
    {
        SetUpArchiveGrid(grid);
        Start(opReadArchive, nullptr, nullptr, nullptr, &grid);
        return RunToEnd();
    }

    // Every label text seen at a pause, in order, without repeats.
    void WatchLabel(QLabel* label)
    {
        // Runs on the worker's thread at each pause, hence the mutex. A text is added only if it
        // differs from the previous one.
        recorder.SetOnPause([this, label](int) {
            const QString text = label->text();
            std::lock_guard lock(labelsMutex_);
            if (labels_.empty() || labels_.back() != text)
                labels_.push_back(text);
        });
    }
    std::vector<QString> Labels()
    {
        std::lock_guard lock(labelsMutex_);
        return labels_;
    }
    static bool Contains(const std::vector<QString>& texts, const QString& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Collects the pauses in ms and the message boxes of the exchanges a test starts, and runs the
    // pause callback the test sets.
    Recorder recorder;

private:
    std::optional<FormatsScope> formats_; // puts the regional formats back
    // Guards labels_, which is written from the worker thread and read from the test's thread.
    std::mutex labelsMutex_;
    std::vector<QString> labels_;
};

// ---- Archive read -----------------------------------------------------------

struct ArchiveCase {
    // The generation of the simulated meter, the language of the texts, and the decimal separator
    // the table cells use.
    Generation Gen;
    int Language;
    char Separator;
};

class ArchiveRead : public Exchange, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(ArchiveRead, FillsTheTableAndClosesTheProgressWindow)
{
    const ArchiveCase c = GetParam();
    // Language and separator are set before the read, since both shape the cells it writes.
    Lang = static_cast<std::int8_t>(c.Language);
    Formats().DecimalSeparator = QLatin1Char(c.Separator);
    Scenario s = tlmsim::DefaultScenario(c.Gen);
    // Record 7 has material 3, a range of 0.05 to 0.5 and a value with four decimals. Record 8's
    // time is 23:59:59, and record 9 ends the table.
    s.Records = {Record(7, 0.0345f, 0.05f, 0.5f, {3, 7, 9, 5, 3, 17}, 3),
                 Record(8, 1.25f, 0.3f, 0.9f, {59, 59, 23, 31, 12, 16}, 0),
                 Record(9, 0.5f, 0.1f, 0.2f, {0, 0, 12, 1, 1, 18}, 2)};
    SimulatedMeter sim(s);
    TForm2 form;
    TStringGrid grid;
    SetUpArchiveGrid(grid);
    // A QPointer turns null when the worker deletes itself, which the next check waits for.
    QPointer<BMTreadUSB> worker = Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    form.show();
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(RunUntil([&] { return worker.isNull(); }, 5000)) << "a finished worker frees itself";

    const bool newGen = c.Gen == Generation::New;
    // The port records which generation the meter turned out to be.
    EXPECT_EQ(TestPort().NewGeneration(), newGen ? 1 : 0);
    EXPECT_FALSE(form.isVisible()) << "the worker closes the progress window";
    const GridData& t = grid.Data();
    // A header row plus one row per record, so the nine rows set up are cut to four.
    ASSERT_EQ(t.RowCount(), 4);
    // The new generation's table has no range column, so it has five columns and the time sits in
    // column 4 instead of 5.
    ASSERT_EQ(t.ColCount(), newGen ? 5 : 6);
    EXPECT_EQ(t.FixedRows(), 1);
    const QStringList header = ArchiveHeaders(newGen ? 1 : 0);
    for (int col = 0; col < header.size(); ++col)
        EXPECT_EQ(t.Cell(col, 0), header[col]);
    const QString sep(QLatin1Char(c.Separator));
    const QString material3 = Ru(c.Language == 0 ? s.Materials[3].NameRu : s.Materials[3].NameEn);
    QStringList first{QStringLiteral("7"), material3};
    if (!newGen)
        first << QStringLiteral("0") + sep + QStringLiteral("05 - 0") + sep + QStringLiteral("50");
    // The value keeps four decimals, 0.0345.
    first << QStringLiteral("0") + sep + QStringLiteral("0345") << FormatShortDate(QDate(2017, 3, 5))
          << QStringLiteral("09:07:03");
    for (int col = 0; col < first.size(); ++col)
        EXPECT_EQ(t.Cell(col, 1), first[col]) << "column " << col;
    EXPECT_EQ(t.Cell(0, 3), QStringLiteral("9"));
    EXPECT_EQ(t.Cell(newGen ? 4 : 5, 2), QStringLiteral("23:59:59"));
    // Material names from the meter go into MaterialNames at 2·k for Russian and 2·k+1 for
    // English, so material 3's Russian name is entry 6.
    EXPECT_EQ(TestPort().MaterialNames()[6], Ru(s.Materials[3].NameRu)) << "names come from the meter";

    // Route: connect, version, materials, index, the records, finish.
    const std::vector<int> expectedPauses =
        newGen ? Joined(kConnectAndVersion, {50, 50}) : Joined(Joined(kConnectAndVersion, {50, 50}), Repeated(50, 3));
    EXPECT_EQ(recorder.Pauses(), expectedPauses);
    // Three requests without an index, then one request per record by index 0, 1, 2, each sent
    // once with no retry.
    std::vector<std::pair<int, int>> requests{{1, -1}, {4, -1}, {2, -1}, {3, 0}, {3, 1}, {3, 2}};
    EXPECT_EQ(RequestsOf(sim), requests);
    // A read that succeeds shows no box.
    EXPECT_TRUE(recorder.Boxes().empty());
}

// Each generation runs once in each language and once with each separator.
INSTANTIATE_TEST_SUITE_P(BothGenerations, ArchiveRead,
                         ::testing::Values(ArchiveCase{Generation::Old, 0, '.'}, ArchiveCase{Generation::Old, 1, ','},
                                           ArchiveCase{Generation::New, 0, ','}, ArchiveCase{Generation::New, 1, '.'}));

class EmptyArchive : public Exchange, public ::testing::WithParamInterface<Generation> {};

TEST_P(EmptyArchive, ShowsNoDataAndLeavesHeaderAndOneEmptyRow)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(GetParam()));
    TForm2 form;
    TStringGrid grid;
    SetUpArchiveGrid(grid);
    // A stale cell in row 1, to show that an empty archive clears the data rows.
    grid.Data().SetCell(0, 1, QStringLiteral("old"));
    WatchLabel(form.Label1);
    Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    form.show();
    ASSERT_TRUE(RunToEnd());

    EXPECT_TRUE(Contains(Labels(), QStringLiteral("Данных нет")));
    EXPECT_FALSE(form.isVisible());
    const GridData& t = grid.Data();
    // A header plus one empty row, although nine rows were set up.
    EXPECT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.FixedRows(), 1);
    EXPECT_EQ(t.Cell(1, 0), Tr(MainTexts.MaterialHeader)) << "the header keeps its texts";
    for (int col = 0; col < t.ColCount(); ++col)
        EXPECT_TRUE(t.Cell(col, 1).isEmpty());
    EXPECT_TRUE(IndexesOf(sim, cmdReadRecord).empty()) << "no record is requested";
    // The "no data" text stays 300 ms at each of the three progress calls
    // that see it: after the index, before the records and before finishing.
    EXPECT_EQ(recorder.Pauses(), Joined(kConnectAndVersion, {50, 50, 300, 300, 300}));
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, EmptyArchive, ::testing::Values(Generation::Old, Generation::New));

class CancelDuringRecords : public Exchange, public ::testing::WithParamInterface<Generation> {};

TEST_P(CancelDuringRecords, LeavesTheTableAsItWasAndClosesTheWindow)
{
    SimulatedMeter sim(ArchiveOf(GetParam(), 40));
    TForm2 form;
    TStringGrid grid;
    SetUpArchiveGrid(grid);
    grid.Data().SetCell(0, 1, QStringLiteral("kept"));
    // The observer runs on the meter's side at each transfer. Once record 5 is asked for, a queued
    // click on the cancel button reaches the UI thread while records are still being read.
    sim.Meter().With([&](tlmsim::MeterModel& m) {
        m.SetObserver([&](const tlmsim::Transfer& t) {
            if (t.IsRequest && t.Command == cmdReadRecord && t.Index == 5)
                QMetaObject::invokeMethod(form.Button1, &QPushButton::click, Qt::QueuedConnection);
        });
        return 0;
    });
    Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    form.show();
    ASSERT_TRUE(RunToEnd());

    EXPECT_FALSE(form.isVisible());
    // A cancelled read leaves the nine rows, the six columns and the stale cell as they were.
    EXPECT_EQ(grid.Data().RowCount(), 9);
    EXPECT_EQ(grid.Data().ColCount(), 6);
    EXPECT_EQ(grid.Data().Cell(0, 1), QStringLiteral("kept"));
    // Fewer than all 40 records were asked for, so the cancel cut the loop short.
    EXPECT_LT(IndexesOf(sim, cmdReadRecord).size(), 40u);
    ASSERT_NE(LastOutcome<Failure>(), nullptr);
    EXPECT_EQ(LastOutcome<Failure>()->Kind, ExchangeFailureKind::Cancelled);
    // ::ArchiveRead names the outcome type; a plain ArchiveRead here would name the test fixture
    // above.
    EXPECT_EQ(LastOutcome<::ArchiveRead>(), nullptr) << "a cancelled read hands over no archive";
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, CancelDuringRecords, ::testing::Values(Generation::Old, Generation::New));

class NoMeterYet : public Exchange, public ::testing::WithParamInterface<Generation> {};

TEST_P(NoMeterYet, ShowsCheckConnectionUntilTheMeterAppears)
{
    Scenario s = ArchiveOf(GetParam(), 3);
    // The meter is absent for the first three bus scans.
    s.Fault.AbsentScans = 3;
    SimulatedMeter sim(s);
    TForm2 form;
    TStringGrid grid;
    SetUpArchiveGrid(grid);
    WatchLabel(form.Label1);
    Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    form.show();
    ASSERT_TRUE(RunToEnd());

    EXPECT_TRUE(Contains(Labels(), QStringLiteral("Проверьте подключение")));
    EXPECT_EQ(grid.Data().RowCount(), 4);
    // A new search every 300 ms, then connect and version as usual.
    const auto pauses = recorder.Pauses();
    // The first pause that is not 300 ms marks the end of searching and connecting. Connecting
    // alone gives two such pauses, so four or more means there was more than one search.
    const auto firstOther = std::find_if(pauses.begin(), pauses.end(), [](int ms) { return ms != 300; });
    EXPECT_GE(firstOther - pauses.begin(), 4) << "searched more than once";
    // After that come the 80 ms version pause and the two 50 ms pauses. The old generation adds 50
    // ms for each of its three records.
    const std::vector<int> rest =
        GetParam() == Generation::New ? std::vector<int>{80, 50, 50} : std::vector<int>{80, 50, 50, 50, 50, 50};
    EXPECT_EQ(std::vector<int>(firstOther, pauses.end()), rest);
    EXPECT_TRUE(recorder.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, NoMeterYet, ::testing::Values(Generation::Old, Generation::New));

TEST_F(Exchange, MeterThatNeverAnswersShowsLinkErrorUntilCancel)
{
    Scenario s = ArchiveOf(Generation::New, 3);
    s.Fault.NeverAnswers = true;
    SimulatedMeter sim(s);
    TForm2 form;
    TStringGrid grid;
    SetUpArchiveGrid(grid);
    grid.Data().SetCell(0, 1, QStringLiteral("kept"));
    std::atomic<int> failedPasses{0};
    // Runs on the worker thread, so failedPasses is atomic. The second 100 ms pause seen with the
    // link-error text cancels the read.
    recorder.SetOnPause([&](int ms) {
        // The pause before another attempt: the label says why.
        if (ms == 100 && form.Label1->text() == QStringLiteral("Ошибка связи") && ++failedPasses == 2)
            QMetaObject::invokeMethod(form.Button1, &QPushButton::click, Qt::QueuedConnection);
    });
    Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    form.show();
    ASSERT_TRUE(RunToEnd());

    EXPECT_GE(failedPasses, 2);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(grid.Data().Cell(0, 1), QStringLiteral("kept"));
    // The worker never gets past asking for the version.
    for (const auto& [command, index] : RequestsOf(sim))
        EXPECT_EQ(command, cmdReadVersion) << "the worker stays at the version";
}

// A loose cable in the middle of the records: the meter leaves the bus and
// is back three scans later. The label says so, the search goes at the
// connect pace, and the read goes on from the record where it stopped: every
// record arrives, each asked for once.
TEST_F(Exchange, AMeterUnpluggedMidReadIsFoundAgainAndTheReadGoesOn)
{
    for (const Generation generation : {Generation::New, Generation::Old}) {
        const bool isNew = generation == Generation::New;
        SCOPED_TRACE(isNew ? "new" : "old");
        Scenario s = ArchiveOf(generation, 40);
        GridData whole;
        whole.SetListener(nullptr);
        {
            // The table of a read without faults, and where it asks for record 17.
            SimulatedMeter reference(s);
            TForm2 form;
            TStringGrid grid;
            SetUpArchiveGrid(grid);
            Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
            ASSERT_TRUE(RunToEnd());
            whole = grid.Data();
            whole.SetListener(nullptr);
            for (const auto& r : reference.Meter().Requests())
                if (r.Command == cmdReadRecord && r.Index == 17)
                    s.Fault.VanishAtTransfer = r.Transfer;
        }
        // The reference read must have asked for record 17.
        ASSERT_GT(s.Fault.VanishAtTransfer, 0);
        s.Fault.ReappearAfterScans = 3;
        // The second run starts from a fresh port, as a new test would.
        ResetTestPort();

        SimulatedMeter sim(s);
        TForm2 form;
        TStringGrid grid;
        SetUpArchiveGrid(grid);
        QStringList shown;
        recorder.SetOnPause([&](int) {
            // The label is read on the UI thread, and the blocking connection makes the worker
            // wait at each pause until that read is done.
            QMetaObject::invokeMethod(
                &form,
                [&] {
                    if (shown.isEmpty() || shown.back() != form.Label1->text())
                        shown << form.Label1->text();
                },
                Qt::BlockingQueuedConnection);
        });
        Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
        form.show();
        ASSERT_TRUE(RunToEnd());
        // The callback captures `shown` and `form` by reference, so it is cleared before they go
        // out of scope at the end of the pass.
        recorder.SetOnPause({});

        EXPECT_TRUE(shown.contains(QStringLiteral("Проверьте подключение"))) << shown.join('|').toStdString();
        // A header plus all 40 records, each cell equal to the fault-free read.
        ASSERT_EQ(grid.Data().RowCount(), 41);
        for (int row = 0; row <= 40; ++row)
            for (int col = 0; col < grid.Data().ColCount(); ++col)
                EXPECT_EQ(grid.Data().Cell(col, row), whole.Cell(col, row)) << row << "," << col;
        // The request cut off never reached the meter; after the search the
        // read asked for that record, not for record 0 again.
        std::vector<int> wanted(40);
        // Indexes 0 to 39, each once and in order: record 17 is asked for after the search, and
        // nothing is asked for twice.
        std::iota(wanted.begin(), wanted.end(), 0);
        EXPECT_EQ(IndexesOf(sim, cmdReadRecord), wanted);
        EXPECT_TRUE(recorder.Boxes().empty());
    }
}

TEST_F(Exchange, WrongIndexMarkerShowsOneBoxPerAttempt)
{
    Scenario s = ArchiveOf(Generation::Old, 2);
    // The first two index answers carry a wrong marker; the third is good.
    s.Fault.IndexWrongMarkerTimes = 2;
    SimulatedMeter sim(s);
    TForm2 form;
    TStringGrid grid;
    SetUpArchiveGrid(grid);
    Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    ASSERT_TRUE(RunToEnd());

    const auto boxes = recorder.Boxes();
    // One box per bad index answer, none for the good one.
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.Text, QStringLiteral("Ошибка контрольной суммы"));
        EXPECT_EQ(box.Caption, QStringLiteral("Внимание"));
        EXPECT_EQ(box.Icon, MessageIcon::Error);
    }
    // Two bad answers and the good one make three index requests.
    EXPECT_EQ(IndexesOf(sim, cmdReadIndex).size(), 3u);
    // The header and the two records.
    EXPECT_EQ(grid.Data().RowCount(), 3);
}

TEST_F(Exchange, NewIndexWithBadCrcIsReadAgain)
{
    Scenario s = ArchiveOf(Generation::New, 2);
    // One bad CRC gives one box, then the second index read succeeds.
    s.Fault.IndexBadCrcTimes = 1;
    SimulatedMeter sim(s);
    TStringGrid grid;
    ASSERT_TRUE(ReadArchiveWithoutWindow(grid));
    EXPECT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(IndexesOf(sim, cmdReadIndex).size(), 2u);
    EXPECT_EQ(grid.Data().RowCount(), 3);
}

TEST_F(Exchange, OldArchiveOf300RecordsAsksIndexesModulo256)
{
    SimulatedMeter sim(ArchiveOf(Generation::Old, 300));
    TStringGrid grid;
    ASSERT_TRUE(ReadArchiveWithoutWindow(grid));

    // The old request carries one index byte, so after 255 the index wraps: 0 to 255, then 0 to
    // 43, 300 requests in all.
    std::vector<int> expected(256);
    std::iota(expected.begin(), expected.end(), 0);
    for (int i = 0; i < 44; ++i)
        expected.push_back(i);
    EXPECT_EQ(IndexesOf(sim, cmdReadRecord), expected);
    for (const auto& r : sim.Meter().Requests()) {
        if (r.Command == cmdReadRecord) {
            ASSERT_EQ(r.Bytes.at(3), 0) << "the old form's second index byte is 0";
        }
    }
    // A header plus 300 rows, one per request, with records repeating after the wrap.
    EXPECT_EQ(grid.Data().RowCount(), 301);
    EXPECT_EQ(grid.Data().Cell(0, 257), grid.Data().Cell(0, 1)) << "index 256 is record 0 again";
}

// A record the link lost is left out and counted: no row stands for it, and
// nothing the memory held before shows.
TEST_F(Exchange, FailedOldRecordTransferIsLeftOutAndCounted)
{
    Scenario s = ArchiveOf(Generation::Old, 4);
    tlmsim::TransferFault fault;
    fault.Dir = tlmsim::Direction::Read;
    fault.Command = cmdReadRecord;
    fault.Number = 3; // the length word of record 1
    s.Fault.Transfers.push_back(fault);
    SimulatedMeter sim(s);
    TStringGrid grid;
    ASSERT_TRUE(ReadArchiveWithoutWindow(grid));

    const GridData& t = grid.Data();
    // A header plus three records: record 1's row is left out, neither shown empty nor stale.
    ASSERT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.Cell(0, 1), QString::number(s.Records[0].Number));
    EXPECT_EQ(t.Cell(0, 2), QString::number(s.Records[2].Number)) << "the read goes on with the next record";
    EXPECT_EQ(t.Cell(0, 3), QString::number(s.Records[3].Number));
    // The lost record is not asked for again.
    EXPECT_EQ(IndexesOf(sim, cmdReadRecord), (std::vector<int>{0, 1, 2, 3}));
    const ::ArchiveRead* read = LastOutcome<::ArchiveRead>();
    ASSERT_NE(read, nullptr);
    // Count is the number of rows shown; Unread is the number of records lost on the way.
    EXPECT_EQ(read->Count, 3u);
    EXPECT_EQ(read->Unread, 1u);
}

// The meter's own short answer is a record it marks missing: its row reads
// NAN, and the link lost nothing.
TEST_F(Exchange, OldRecordThatArrivesShortCountsAsMissing)
{
    Scenario s = ArchiveOf(Generation::Old, 2);
    // Every record the meter sends is announced as 20 bytes, shorter than a full record.
    s.Fault.AnnouncedLength["record"] = 20;
    SimulatedMeter sim(s);
    TStringGrid grid;
    ASSERT_TRUE(ReadArchiveWithoutWindow(grid));
    ASSERT_EQ(grid.Data().RowCount(), 3);
    // A short answer fills every cell of its row with kNotANumberText; this is checked here in two
    // cells of two rows.
    EXPECT_EQ(grid.Data().Cell(0, 1), kNotANumberText);
    EXPECT_EQ(grid.Data().Cell(3, 2), kNotANumberText);
    const ::ArchiveRead* read = LastOutcome<::ArchiveRead>();
    ASSERT_NE(read, nullptr);
    // A short answer counts as missing, not as unread, because the link delivered it.
    EXPECT_EQ(read->Unread, 0u);
}

// Both at once: the meter's short answers stay NAN rows, the record whose
// request failed is left out.
TEST_F(Exchange, ShortAnswersStayNanRowsALostRecordIsLeftOut)
{
    Scenario s = ArchiveOf(Generation::Old, 3);
    s.Fault.AnnouncedLength["record"] = 20;
    tlmsim::TransferFault fault;
    fault.Dir = tlmsim::Direction::Write;
    fault.Command = cmdReadRecord;
    fault.Number = 2; // the request of record 1
    s.Fault.Transfers.push_back(fault);
    SimulatedMeter sim(s);
    TStringGrid grid;
    ASSERT_TRUE(ReadArchiveWithoutWindow(grid));
    // Record 1's request fails, so rows 1 and 2 hold records 0 and 2, both short answers.
    ASSERT_EQ(grid.Data().RowCount(), 3);
    for (int row = 1; row <= 2; ++row)
        for (int col = 0; col < grid.Data().ColCount(); ++col)
            EXPECT_EQ(grid.Data().Cell(col, row), kNotANumberText) << "row " << row << " column " << col;
    const ::ArchiveRead* read = LastOutcome<::ArchiveRead>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Count, 2u);
    EXPECT_EQ(read->Unread, 1u);
    // Missing holds one flag per row shown, and both rows are short answers.
    EXPECT_EQ(read->Missing, (std::vector<bool>{true, true}));
}

// The new meter's record loop stops at a failed request: what came before
// it is the table, the rest is counted as lost.
TEST_F(Exchange, FailedNewRecordRequestStopsTheLoopAndTheRestIsCounted)
{
    Scenario s = ArchiveOf(Generation::New, 5);
    tlmsim::TransferFault fault;
    fault.Dir = tlmsim::Direction::Write;
    fault.Command = cmdReadRecord;
    fault.Number = 3; // the request of record 2
    s.Fault.Transfers.push_back(fault);
    SimulatedMeter sim(s);
    TStringGrid grid;
    ASSERT_TRUE(ReadArchiveWithoutWindow(grid));

    const GridData& t = grid.Data();
    // Only records 0 and 1: nothing after the failed request is asked for.
    ASSERT_EQ(t.RowCount(), 3);
    EXPECT_EQ(t.Cell(0, 1), QString::number(s.Records[0].Number));
    EXPECT_EQ(t.Cell(0, 2), QString::number(s.Records[1].Number));
    EXPECT_EQ(IndexesOf(sim, cmdReadRecord), (std::vector<int>{0, 1}));
    const ::ArchiveRead* read = LastOutcome<::ArchiveRead>();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Count, 2u);
    // 5 announced − 2 read = 3 unread.
    EXPECT_EQ(read->Unread, 3u);
    // Announced() is what the index gave: 2 read plus 3 unread.
    EXPECT_EQ(read->Announced(), 5u);
}

// ---- Materials -------------------------------------------------------------------

class MaterialsRead : public Exchange, public ::testing::WithParamInterface<Generation> {};

TEST_P(MaterialsRead, BadRecordsAreReportedAndStillGiveTheirNames)
{
    const bool newGen = GetParam() == Generation::New;
    Scenario s = tlmsim::DefaultScenario(GetParam());
    if (newGen) {
        // Materials 2 and 9 arrive bad: with a bad CRC in the new generation, with a wrong marker
        // in the old.
        s.Fault.MaterialBadCrc = {2, 9};
    } else {
        s.Fault.MaterialWrongMarker = {2, 9};
    }
    SimulatedMeter sim(s);
    TForm3 form(recorder);
    Start(opReadMaterials, form.CGauge1, nullptr, form.Label1, form.StringGrid1);
    ASSERT_TRUE(RunToEnd());

    const auto boxes = recorder.Boxes();
    // One box for each of the two bad records.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Ошибка контрольной суммы"));
    // The bad records' names are still taken, Russian at 2·k and English at 2·k+1.
    EXPECT_EQ(TestPort().MaterialNames()[4], Ru(s.Materials[2].NameRu));
    EXPECT_EQ(TestPort().MaterialNames()[19], Ru(s.Materials[9].NameEn));
    const GridData& t = form.StringGrid1->Data();
    // One header row plus one row per material, row k+1 for material k, in both generations.
    EXPECT_EQ(t.RowCount(), 21);
    // The new table has three columns, the old one five.
    EXPECT_EQ(t.ColCount(), newGen ? 3 : 5);
    EXPECT_EQ(t.Cell(1, 10), Ru(s.Materials[9].NameRu));
    EXPECT_EQ(t.Cell(0, 13), QStringLiteral("13"));
    if (newGen) {
        EXPECT_EQ(t.Cell(2, 0), Tr(kExpectedValueHeader));
    }
    // A bad record leaves the link status failed until the next transfer,
    // so the finish shows it instead of "Готово".
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Ошибка связи"));
    // One 50 ms pause follows connect and version.
    EXPECT_EQ(recorder.Pauses(), Joined(kConnectAndVersion, {50}));
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, MaterialsRead, ::testing::Values(Generation::Old, Generation::New));

TEST_F(Exchange, OldMaterialsWriteSends960BytesIn64BytePieces)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    TForm3 form(recorder);
    // A read runs first; it fills the grid and records the table bytes the write starts from.
    Start(opReadMaterials, form.CGauge1, nullptr, form.Label1, form.StringGrid1);
    ASSERT_TRUE(RunToEnd());
    form.StringGrid1->Data().SetCell(1, 1, QStringLiteral("Сосна"));
    form.StringGrid1->Data().SetCell(4, 1, QStringLiteral("1.5"));
    // The expected 960 bytes are the table as read, with the two grid edits laid over it by
    // BuildMaterialTable for the old generation (false).
    std::array<std::uint8_t, 960> expected{};
    ASSERT_NE(LastOutcome<MaterialTableRead>(), nullptr);
    std::copy_n(LastOutcome<MaterialTableRead>()->Table.begin(), 960, expected.begin());
    BuildMaterialTable(expected.data(), form.StringGrid1->Data(), false, TestPort().MaterialNames());
    // Counted before the write, so only the write's own transfers and pauses are compared.
    const int transfersBefore = static_cast<int>(sim.Meter().Transfers().size());
    const std::size_t pausesBefore = recorder.Pauses().size();

    Start(opWriteMaterials, form.CGauge1, nullptr, form.Label1, form.StringGrid1);
    ASSERT_TRUE(RunToEnd());

    std::vector<int> writeSizes;
    const auto transfers = sim.Meter().Transfers();
    for (std::size_t i = static_cast<std::size_t>(transfersBefore); i < transfers.size(); ++i)
        if (transfers[i].Dir == tlmsim::TransferDirection::Out && transfers[i].Command == cmdWriteMaterials)
            writeSizes.push_back(static_cast<int>(transfers[i].Bytes.size()));
    // A 2-byte and a 4-byte transfer, then 15 pieces of 64 bytes: 15 · 64 = 960.
    EXPECT_EQ(writeSizes, Joined({2, 4}, Repeated(64, 15)));
    const auto payloads = sim.Meter().Payloads();
    ASSERT_EQ(payloads.size(), 1u);
    // The meter assembles the pieces into one payload equal to the expected table.
    EXPECT_EQ(payloads[0].Bytes, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    const auto pauses = recorder.Pauses();
    EXPECT_EQ(std::vector<int>(pauses.begin() + static_cast<long>(pausesBefore), pauses.end()),
              Joined(Joined(kConnectAndVersion, {300, 300}), Repeated(15, 15)));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Готово"));
    EXPECT_TRUE(form.CGauge1->isHidden());
}

TEST_F(Exchange, NewMaterialsWriteSendsExactly13Records)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    TForm3 form(recorder);
    Start(opReadMaterials, form.CGauge1, nullptr, form.Label1, form.StringGrid1);
    ASSERT_TRUE(RunToEnd());
    // Row 3 is material 2, so its expected value shows up in the third record sent.
    form.StringGrid1->Data().SetCell(2, 3, QStringLiteral("0.5"));
    const std::size_t pausesBefore = recorder.Pauses().size();

    Start(opWriteMaterials, form.CGauge1, nullptr, form.Label1, form.StringGrid1);
    ASSERT_TRUE(RunToEnd());

    const auto payloads = sim.Meter().Payloads();
    // 13 records, one per index, each 68 bytes: 64 bytes of record plus a 4-byte checksum computed
    // over those 64.
    ASSERT_EQ(payloads.size(), 13u);
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(payloads[static_cast<std::size_t>(k)].Index, k);
        EXPECT_EQ(payloads[static_cast<std::size_t>(k)].Bytes.size(), 68u);
    }
    const auto& third = payloads[2].Bytes;
    EXPECT_TRUE(Crc32WordsMatches(third.data(), 64));
    EXPECT_EQ(MaterialRecordNew::Decode(third.data()).Coded, ExpectedToCoded(0.5));
    EXPECT_EQ(IndexesOf(sim, cmdWriteMaterials), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const auto pauses = recorder.Pauses();
    EXPECT_EQ(std::vector<int>(pauses.begin() + static_cast<long>(pausesBefore), pauses.end()),
              Joined(Joined(kConnectAndVersion, {300}), Repeated(25, 13)));
}

// ---- Clock -----------------------------------------------------------------------

TEST_F(Exchange, ClockPayloadCarriesTheTimeTakenBeforeThePause)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    // The clock is read on the worker and moved on in the pause callback, so both go through one
    // mutex.
    std::mutex clockMutex;
    QDateTime now(QDate(2021, 6, 30), QTime(23, 59, 58));
    // The meter's clock source moves only by the recorded pauses, so the time the worker takes is
    // fixed by the pauses before it.
    TestPort().SetClock([&] {
        std::lock_guard lock(clockMutex);
        return now;
    });
    recorder.SetOnPause([&](int ms) {
        std::lock_guard lock(clockMutex);
        now = now.addMSecs(ms);
    });
    Start(opSetClock, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RunToEnd());

    // Taken after connect (600 ms) and version (80 ms), before the 300 ms pause.
    const QDateTime taken = QDateTime(QDate(2021, 6, 30), QTime(23, 59, 58)).addMSecs(680);
    const auto clock = sim.Meter().Clock();
    EXPECT_EQ(clock, ClockRecord(taken));
    EXPECT_EQ(recorder.Pauses(), Joined(kConnectAndVersion, {300}));
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // A successful clock set is reported in an information box.
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Время установлено успешно"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Внимание"));
    EXPECT_EQ(boxes[0].Icon, MessageIcon::Information);
}

TEST_F(Exchange, ClockWithoutMeterShowsOneBoxAndEnds)
{
    // Lang 1 gives the English texts compared below.
    Lang = 1;
    SimulatedMeter sim = SimulatedMeter::EmptyBus();
    Start(opSetClock, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RunToEnd());
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Check Connection"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].Icon, MessageIcon::Error);
    // One 300 ms search pause, then the box, with no further attempt.
    EXPECT_EQ(recorder.Pauses(), std::vector<int>{300});
}

TEST_F(Exchange, MeterWithoutAccessIsReportedWithTheUdevHint)
{
    // The meter is on the bus but refuses access.
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old), tlmsim::Refusal::Permission);
    Start(opSetClock, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RunToEnd());
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Tr(WorkerTexts::NoAccess));
    // The access text points to the udev rules file.
    EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("60-tlm.rules")));

    TForm2 form;
    TStringGrid grid;
    // In the archive read, the same text shows in the progress label. A click on Button1, the
    // cancel button used above, then ends the read and the window closes.
    recorder.SetOnPause([&](int) {
        if (form.Label1->text() == Tr(WorkerTexts::NoAccess))
            QMetaObject::invokeMethod(form.Button1, &QPushButton::click, Qt::QueuedConnection);
    });
    Start(opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    form.show();
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(form.isVisible());
}

// ---- Screen ----------------------------------------------------------------------

TEST_F(Exchange, NewScreenReadStopsAfterABadChunkAndTheGaugeReaches100)
{
    Scenario s = tlmsim::DefaultScenario(Generation::New);
    // Chunk 5 fails its CRC, and the read stops there.
    s.Fault.ScreenBadCrcChunks = {5};
    SimulatedMeter sim(s);
    QProgressBar gauge;
    QLabel label;
    Start(opReadScreen, &gauge, nullptr, &label, nullptr);
    ASSERT_TRUE(RunToEnd());

    // Chunks 0 to 5 were asked for, and none after the bad one.
    EXPECT_EQ(IndexesOf(sim, cmdReadScreen), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The gauge still reaches 100 when the read ends early.
    EXPECT_EQ(gauge.value(), 100);
    EXPECT_EQ(recorder.Boxes().size(), 1u);
    const auto row4 = sim.Meter().With([](const tlmsim::MeterModel& m) { return m.ScreenChunk(4); });
    const ScreenRead* image = LastOutcome<ScreenRead>();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->EndedEarly);
    // Chunk 4, the last good one, is in the image: its first 480 bytes are row 4.
    EXPECT_TRUE(std::equal(row4.begin(), row4.begin() + 480, image->New->Row(4)));
    // 25 ms after each of the six chunks asked for.
    EXPECT_EQ(recorder.Pauses(), Joined(kConnectAndVersion, Repeated(25, 6)));

    // The next operation starts normally.
    QProgressBar again;
    Start(opReadScreen, &again, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(again.value(), 100);
}

TEST_F(Exchange, WholeNewScreenFillsTheImage)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    QProgressBar gauge;
    Start(opReadScreen, &gauge, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RunToEnd());
    // 320 chunks, one per image row, the last being row 319.
    EXPECT_EQ(IndexesOf(sim, cmdReadScreen).size(), 320u);
    const auto row319 = sim.Meter().With([](const tlmsim::MeterModel& m) { return m.ScreenChunk(319); });
    ASSERT_NE(LastOutcome<ScreenRead>(), nullptr);
    EXPECT_TRUE(std::equal(row319.begin(), row319.begin() + 480, LastOutcome<ScreenRead>()->New->Row(319)));
    EXPECT_EQ(gauge.value(), 100);
    EXPECT_EQ(recorder.Pauses(), Joined(kConnectAndVersion, Repeated(25, 320)));
}

TEST_F(Exchange, OldScreenReadFillsTheOldBuffer)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    QProgressBar gauge;
    Start(opReadScreen, &gauge, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RunToEnd());
    const auto screen = sim.Meter().With([](const tlmsim::MeterModel& m) { return m.Screen(); });
    // The old screen comes as one 1024-byte block, with no pause per chunk.
    ASSERT_EQ(screen.size(), 1024u);
    ASSERT_NE(LastOutcome<ScreenRead>(), nullptr);
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), LastOutcome<ScreenRead>()->Old->Bytes.begin()));
    EXPECT_EQ(gauge.value(), 100);
    EXPECT_EQ(recorder.Pauses(), kConnectAndVersion);
}

// ---- Windows closing while their worker runs ---------------------------------------------

// Holds the worker in the first pause that `when` picks until the test has
// closed its window, so the window goes at a known point of the exchange.
class WindowGoesAtAPause {
public:
    // The pause callback runs on the worker thread. At the first pause that `when` accepts, it
    // sets reached_ and spins until the UI thread sets released_, so the worker stands still while
    // the window goes.
    WindowGoesAtAPause(Recorder& recorder, std::function<bool(int pauseMs)> when) : recorder_(recorder)
    {
        recorder_.SetOnPause([this, when = std::move(when)](int ms) {
            // reached_ makes the hold happen only once; later pauses pass straight through.
            if (reached_ || !when(ms))
                return;
            reached_ = true;
            while (!released_)
                QThread::msleep(1);
        });
    }
    // Clears the callback, which holds `this`, so the object must outlive the exchange it holds.
    ~WindowGoesAtAPause() { recorder_.SetOnPause({}); }
    WindowGoesAtAPause(const WindowGoesAtAPause&) = delete;
    WindowGoesAtAPause& operator=(const WindowGoesAtAPause&) = delete;

    // UI thread: waits for that pause, closes, and lets the worker go on.
    bool Close(const std::function<void()>& close)
    {
        // Returns false if that pause never comes; the worker is then not released.
        if (!RunUntil([this] { return reached_.load(); }))
            return false;
        close();
        released_ = true;
        return true;
    }

private:
    Recorder& recorder_;
    std::atomic<bool> reached_{false};
    std::atomic<bool> released_{false};
};

TEST_F(Exchange, ClosingTheProgressWindowStopsTheRead)
{
    SimulatedMeter sim(ArchiveOf(Generation::Old, 200));
    // Created on the heap because it is deleted while the worker runs.
    auto* form = new TForm2;
    TStringGrid grid;
    SetUpArchiveGrid(grid);
    grid.Data().SetCell(0, 1, QStringLiteral("kept"));
    // The hold comes at the first pause after ten record requests.
    WindowGoesAtAPause atTenRecords(recorder, [&](int) { return IndexesOf(sim, cmdReadRecord).size() == 10; });
    Start(opReadArchive, form->CGauge1, form, form->Label1, &grid);
    form->show();
    ASSERT_TRUE(atTenRecords.Close([&] {
        form->close();
        delete form; // what the read command does when the modal show returns
    }));
    ASSERT_TRUE(RunToEnd(5000));
    // A read whose window is gone writes nothing into the table.
    EXPECT_EQ(grid.Data().Cell(0, 1), QStringLiteral("kept"));
    EXPECT_LT(IndexesOf(sim, cmdReadRecord).size(), 200u);
    EXPECT_TRUE(Recorded().Outcomes.empty()) << "a read whose window has gone tells nobody";
}

// Once the first byte of a write has gone, closing (and destroying) the
// window lets the write run to its end: the meter never keeps a mix of old
// and new records. The window is gone at the first pause after a piece (old)
// or a record (new) was sent.
TEST_F(Exchange, ClosingTheMaterialsWindowMidWriteStillDeliversEveryRecord)
{
    for (const Generation generation : {Generation::Old, Generation::New}) {
        const bool isNew = generation == Generation::New;
        SCOPED_TRACE(isNew ? "new" : "old");
        SimulatedMeter sim(tlmsim::DefaultScenario(generation));
        // The table the meter holds now stands in for what a materials read would have handed
        // over.
        std::vector<std::uint8_t> table = sim.Meter().MaterialTable();
        MaterialTableRead read;
        std::copy(table.begin(), table.end(), read.Table.begin());
        read.Names = InitialMaterialNames();
        read.NewGeneration = isNew;
        // Names are taken from the table, Russian and English per material, as a read would take
        // them.
        TakeMaterialNames(table.data(), isNew, read.Names);
        QPointer<TForm3> form = new TForm3(recorder);
        if (isNew)
            ShapeMaterialsGridForNewGeneration(form->StringGrid1->Data());
        FillMaterialsGrid(form->StringGrid1->Data(), table.data(), isNew, read.Names);
        // Row MaterialCount is the last material's row, so the edit lands in the last record
        // written.
        form->StringGrid1->Data().SetCell(1, MaterialCount(isNew), QStringLiteral("Сосна"));
        {
            // The hold comes at the first 25 ms pause (new, per record) or 15 ms pause (old, per
            // piece), that is, after the first piece or record has gone out.
            WindowGoesAtAPause afterTheFirstPiece(recorder, [isNew](int ms) { return ms == (isNew ? 25 : 15); });
            StartWithWidgets(recorder, opWriteMaterials, form->CGauge1, nullptr, form->Label1, form->StringGrid1, read);
            ASSERT_TRUE(afterTheFirstPiece.Close([&] { delete form; }));
            // The block ends here so the holder's destructor clears the pause callback before the
            // next pass.
            ASSERT_TRUE(RunToEnd(5000));
        }

        const std::vector<std::uint8_t> written = sim.Meter().MaterialTable();
        ASSERT_TRUE(Recorded().GivenTable.has_value());
        const MaterialTableBytes& given = *Recorded().GivenTable;
        // The table the write was given, cut to its size for the generation.
        const std::vector<std::uint8_t> built(given.begin(), given.begin() + MaterialTableSize(isNew));
        EXPECT_EQ(written, built) << "every record reached the meter";
        EXPECT_NE(written, table);
        if (isNew) {
            EXPECT_EQ(IndexesOf(sim, cmdWriteMaterials).size(), 13u);
            // The new generation's last record, 12, starts at 68 · 12 = 816.
            EXPECT_EQ(MaterialRecordNew::Decode(written.data() + 68 * 12).NameRu, QStringLiteral("Сосна"));
        } else {
            // The old table holds 20 records of 48 bytes (960 in all), the last starting at 48 ·
            // 19 = 912.
            EXPECT_EQ(MaterialRecordOld::Decode(written.data() + 48 * 19).NameRu, QStringLiteral("Сосна"));
        }
        EXPECT_TRUE(recorder.Boxes().empty()) << "a write that succeeded shows nothing";
        // Fresh port state before the other generation runs.
        ResetTestPort();
    }
}

// The meter leaves the bus in the middle of a write whose window is gone:
// the failure still reaches the user, in a box.
TEST_F(Exchange, AWriteWithoutItsWindowReportsALinkFailureInABox)
{
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(Generation::New);
    scenario.Fault.VanishAtTransfer = 8; // while the records go out
    SimulatedMeter sim(scenario);
    TestPort().SetNewGeneration(1);
    QPointer<TForm3> form = new TForm3(recorder);
    // The hold comes after the first record (25 ms), and the meter vanishes later in the same
    // write.
    WindowGoesAtAPause afterTheFirstRecord(recorder, [](int ms) { return ms == 25; });
    Start(opWriteMaterials, form->CGauge1, nullptr, form->Label1, form->StringGrid1);
    ASSERT_TRUE(afterTheFirstRecord.Close([&] { delete form; }));
    ASSERT_TRUE(RunToEnd(5000));
    // The failure is shown in a box, although no window is left to show it.
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].Text, QStringLiteral("Ошибка связи"));
    EXPECT_EQ(recorder.Boxes()[0].Caption, QStringLiteral("Ошибка"));
}

TEST_F(Exchange, MaterialsWindowClosedBeforeTheWriteSendsNothing)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::New));
    QPointer<TForm3> form = new TForm3(recorder);
    // The worker pointer is stored only after Start returns, while the callback may already be
    // running, so it is atomic and checked for null. The hold comes at the 300 ms pause in the
    // materials-write step, before any record is sent.
    std::atomic<BMTreadUSB*> worker{nullptr};
    WindowGoesAtAPause beforeTheWrite(recorder, [&](int ms) {
        BMTreadUSB* running = worker.load();
        return ms == 300 && running && running->CurrentStep() == stMaterialsWrite;
    });
    worker = Start(opWriteMaterials, form->CGauge1, nullptr, form->Label1, form->StringGrid1);
    ASSERT_TRUE(beforeTheWrite.Close([&] { delete form; }));
    ASSERT_TRUE(RunToEnd(5000));
    // With the window gone before the write, no write request reaches the meter.
    EXPECT_TRUE(IndexesOf(sim, cmdWriteMaterials).empty());
}

TEST_F(Exchange, ApplicationEndDuringAClockSetEndsCleanly)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    std::atomic<bool> inPause{false};
    // The first 300 ms pause sleeps 200 ms for real, so the quit after 50 ms lands in the middle
    // of the exchange.
    recorder.SetOnPause([&](int ms) {
        if (ms == 300 && !inPause) {
            inPause = true;
            QThread::msleep(200); // a real pause, so the end comes in the middle
        }
    });
    Start(opSetClock, nullptr, nullptr, nullptr, nullptr);
    QTimer::singleShot(50, qApp, [] { QCoreApplication::quit(); });
    // Returns once the quit has run.
    qApp->exec();
    EXPECT_FALSE(ExchangeIsRunning()) << "the application's end waited for the worker";
    EXPECT_EQ(TThread::RunningCount(), 0);
    EXPECT_TRUE(recorder.Boxes().empty()) << "a detached worker shows no box";
    EXPECT_FALSE(LibUSB.IsDeviceOpen());
}

TEST_F(Exchange, SecondExchangeIsRefusedWhileOneRuns)
{
    SimulatedMeter sim(tlmsim::DefaultScenario(Generation::Old));
    std::atomic<bool> inPause{false};
    std::atomic<bool> release{false};
    // Holds the worker at every pause until release is set, so the first exchange is surely
    // running when the second is tried.
    recorder.SetOnPause([&](int) {
        inPause = true;
        while (!release)
            QThread::msleep(1);
    });
    Start(opSetClock, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(RunUntil([&] { return inPause.load(); }));
    EXPECT_TRUE(ExchangeIsRunning());
    // Refused while one exchange runs, and the refusal shows a box with the busy text.
    EXPECT_TRUE(RefuseSecondExchange(recorder, TestPort()));
    EXPECT_EQ(TestPort().Start(opReadArchive, nullptr), nullptr) << "the port starts no second exchange";
    release = true;
    ASSERT_TRUE(RunToEnd());
    // Once the first exchange has ended, nothing is refused.
    EXPECT_FALSE(RefuseSecondExchange(recorder, TestPort()));
    const auto boxes = recorder.Boxes();
    // The refusal's box comes before any box from the clock set itself.
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Tr(WorkerTexts::ExchangeBusy));
}

} // namespace
