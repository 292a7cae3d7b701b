// Every fault the simulated meter knows, injected into every step of every
// operation's route of both generations, through the real binding and the real
// libusb 0.1. Each cell checks what the user is shown (status text, message
// boxes), how the step goes on (repeated, skipped, ended) and what is left in
// the table, the meter or the screen image; a cell whose worker keeps trying
// is ended the way the user would end it (cancel, closing the window, leaving
// the program) and must end. Pauses are recorded, never slept.

#include "link/ExchangeWorker.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "link/Records.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"
#include "windows/MaterialsWindow.h"

#include "tables/ArchiveTable.h"
#include "tables/MaterialsGrid.h"
#include "tests/support/FormatsScope.h"
#include "tests/support/Recorder.h"
#include "tests/support/StartWithWidgets.h"
#include "windows/ProgressWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using tlmsim::Direction;
using tlmsim::FailureKind;
using tlmsim::Generation;
using tlmsim::Scenario;
using tlmsim::SimulatedMeter;

namespace {

// ---- The matrix -----------------------------------------------------------------

enum class StepId { Connect, Version, MaterialsRead, Index, Records, MaterialsWrite, SetClock, Screen };
// Vanish: the meter leaves the bus for good at the step's first transfer;
// VanishAndReturn: it leaves there and is back after a few bus scans (a loose
// cable); WindowClosed: the user closes the operation's window in the step.
enum class Fault {
    FailedWrite,
    FailedRead,
    Vanish,
    VanishAndReturn,
    WrongMarker,
    BadChecksum,
    OversizedChunk,
    Silence,
    WindowClosed
};

const char* Name(StepId step)
{
    switch (step) {
    case StepId::Connect:
        return "Connect";
    case StepId::Version:
        return "Version";
    case StepId::MaterialsRead:
        return "MaterialsRead";
    case StepId::Index:
        return "Index";
    case StepId::Records:
        return "Records";
    case StepId::MaterialsWrite:
        return "MaterialsWrite";
    case StepId::SetClock:
        return "SetClock";
    case StepId::Screen:
        return "Screen";
    }
    return "?";
}

const char* Name(Fault fault)
{
    switch (fault) {
    case Fault::FailedWrite:
        return "FailedWrite";
    case Fault::FailedRead:
        return "FailedRead";
    case Fault::Vanish:
        return "Vanish";
    case Fault::VanishAndReturn:
        return "VanishAndReturn";
    case Fault::WindowClosed:
        return "WindowClosed";
    case Fault::WrongMarker:
        return "WrongMarker";
    case Fault::BadChecksum:
        return "BadChecksum";
    case Fault::OversizedChunk:
        return "OversizedChunk";
    case Fault::Silence:
        return "Silence";
    }
    return "?";
}

const char* Name(Operation op)
{
    switch (op) {
    case opReadArchive:
        return "ReadArchive";
    case opReadMaterials:
        return "ReadMaterials";
    case opWriteMaterials:
        return "WriteMaterials";
    case opSetClock:
        return "SetClock";
    case opReadScreen:
        return "ReadScreen";
    }
    return "?";
}

std::uint8_t CommandOf(StepId step)
{
    switch (step) {
    case StepId::Version:
        return cmdReadVersion;
    case StepId::MaterialsRead:
        return cmdReadMaterials;
    case StepId::Index:
        return cmdReadIndex;
    case StepId::Records:
        return cmdReadRecord;
    case StepId::MaterialsWrite:
        return cmdWriteMaterials;
    case StepId::SetClock:
        return cmdSetClock;
    case StepId::Screen:
        return cmdReadScreen;
    case StepId::Connect:
        break;
    }
    return 0;
}

struct Route {
    Operation Op;
    Generation Gen;
    std::vector<StepId> Steps;
};

std::vector<Route> Routes()
{
    std::vector<Route> routes;
    for (const Generation gen : {Generation::Old, Generation::New}) {
        routes.push_back({opReadArchive,
                          gen,
                          {StepId::Connect, StepId::Version, StepId::MaterialsRead, StepId::Index, StepId::Records}});
        routes.push_back({opReadMaterials, gen, {StepId::Connect, StepId::Version, StepId::MaterialsRead}});
        routes.push_back({opWriteMaterials, gen, {StepId::Connect, StepId::Version, StepId::MaterialsWrite}});
        routes.push_back({opSetClock, gen, {StepId::Connect, StepId::Version, StepId::SetClock}});
        routes.push_back({opReadScreen, gen, {StepId::Connect, StepId::Version, StepId::Screen}});
    }
    return routes;
}

const std::vector<Fault> kFaults{Fault::FailedWrite,     Fault::FailedRead,  Fault::Vanish,
                                 Fault::VanishAndReturn, Fault::WrongMarker, Fault::BadChecksum,
                                 Fault::OversizedChunk,  Fault::Silence,     Fault::WindowClosed};

struct Cell {
    Route R;
    StepId Step;
    Fault F;
};

std::ostream& operator<<(std::ostream& out, const Cell& c)
{
    return out << Name(c.R.Op) << (c.R.Gen == Generation::New ? "New" : "Old") << "_" << Name(c.Step) << "_"
               << Name(c.F);
}

// ---- What each cell must show ------------------------------------------------------

enum class Ending {
    Completes,    // the route runs to its end by itself
    KeepsTrying,  // the step repeats until the user stops it
    NotApplicable // the step has nothing this fault could hit
};

enum class Result {
    Full,           // everything arrived: the table, grid, meter or image as without the fault
    FirstUnread,    // archive: record 0 lost through the link and left out, the others whole; a box says 1 of 3
    AllUnread,      // archive: the record loop stopped at once; header and one empty row, a box says 3 of 3
    Unchanged,      // nothing was taken over: table, grid, meter table, clock or image as before
    TwelveRecords,  // new materials write: record 0 not written, records 1..12 written
    ScreenCutShort, // new screen: rows before the faulty chunk copied, none after; gauge at 100
    ClockNotSet,    // clock: "Check Connection" box, the meter's clock as before
    ClockNotReached // clock: found but silent, given up with a "Link Error" box, the clock as before
};

struct Expectation {
    Ending End = Ending::NotApplicable;
    Result Outcome = Result::Full;
    // Status texts the label must have shown at some point.
    std::vector<TextPair> Shown;
    int CrcBoxes = 0;                   // "CRC16 Error" boxes, exactly
    int FirstBadChunk = -1;             // ScreenCutShort: the chunk that ended the read
    std::optional<TextPair> FinalLabel; // the status label's text at the end
    bool CloseWindowMidWrite = false;   // the window goes once the write has begun
};

Expectation Completes(Result outcome, std::vector<TextPair> shown = {}, int crcBoxes = 0)
{
    Expectation e;
    e.End = Ending::Completes;
    e.Outcome = outcome;
    e.Shown = std::move(shown);
    e.CrcBoxes = crcBoxes;
    return e;
}

Expectation KeepsTrying(std::vector<TextPair> shown = {})
{
    Expectation e;
    e.End = Ending::KeepsTrying;
    e.Outcome = Result::Unchanged;
    e.Shown = std::move(shown);
    return e;
}

const Expectation kNotApplicable{};

// The rules of the exchange, cell by cell: a failed transfer shows "Link
// Error" and repeats its step, except where the route says otherwise (old
// records skipped, new record loop stopped, new material records skipped, new
// screen read ended); a chunked answer reissues a failed read itself; wrong
// markers and checksums show "CRC16 Error" once per affected block. A meter
// that leaves the bus is looked for again ("Check Connection") and the route
// goes on when it is back, an archive read from the record where it stopped;
// a write that has begun runs to its end or to a link failure; a clock set
// gives up on a meter it cannot reach.
Expectation ExpectAfterLoss(const Route& route, StepId step, Fault fault, const std::vector<TextPair>& checkConnection)
{
    if (route.Op == opSetClock)
        return Completes(Result::ClockNotSet);
    if (step == StepId::MaterialsWrite) {
        Expectation e = Completes(Result::Unchanged);
        e.FinalLabel = WorkerTexts::LinkError;
        return e;
    }
    if (fault == Fault::VanishAndReturn)
        return Completes(Result::Full, checkConnection);
    return KeepsTrying(checkConnection);
}

Expectation Expect(const Route& route, StepId step, Fault fault)
{
    const bool isNew = route.Gen == Generation::New;
    const bool hasLabel = route.Op != opSetClock;
    std::vector<TextPair> linkError;
    if (hasLabel)
        linkError = {WorkerTexts::LinkError};
    std::vector<TextPair> checkConnection;
    if (hasLabel)
        checkConnection = {WorkerTexts::CheckConnection};
    const bool lost = fault == Fault::Vanish || fault == Fault::VanishAndReturn;
    if (lost && step != StepId::Connect)
        return ExpectAfterLoss(route, step, fault, checkConnection);
    if (fault == Fault::WindowClosed) {
        // Once its first byte has gone, a write outlives its window.
        if (step != StepId::MaterialsWrite)
            return kNotApplicable;
        Expectation e = Completes(Result::Full);
        e.CloseWindowMidWrite = true;
        return e;
    }

    switch (step) {
    case StepId::Connect:
        if (fault == Fault::Vanish) // absent for the first searches, then plugged in
            return route.Op == opSetClock ? Completes(Result::ClockNotSet) : Completes(Result::Full, checkConnection);
        if (fault == Fault::Silence) // never plugged in
            return route.Op == opSetClock ? Completes(Result::ClockNotSet) : KeepsTrying(checkConnection);
        return kNotApplicable;

    case StepId::Version:
        if (fault == Fault::FailedWrite || fault == Fault::FailedRead)
            return Completes(Result::Full, linkError);
        if (fault == Fault::Silence)
            return route.Op == opSetClock ? Completes(Result::ClockNotReached) : KeepsTrying(linkError);
        return kNotApplicable;

    case StepId::MaterialsRead:
        if (fault == Fault::FailedWrite || fault == Fault::FailedRead)
            return Completes(Result::Full, linkError);
        if (fault == Fault::Silence)
            return KeepsTrying(linkError);
        if ((fault == Fault::WrongMarker && !isNew) || (fault == Fault::BadChecksum && isNew))
            return Completes(Result::Full, {}, 1);
        return kNotApplicable;

    case StepId::Index:
        if (fault == Fault::FailedWrite)
            return Completes(Result::Full, linkError);
        if (fault == Fault::FailedRead) // the new chunked answer retries its own read
            return Completes(Result::Full, linkError);
        if (fault == Fault::Silence)
            return KeepsTrying(linkError);
        if ((fault == Fault::WrongMarker && !isNew) || (fault == Fault::BadChecksum && isNew))
            return Completes(Result::Full, {}, 1);
        if (fault == Fault::OversizedChunk && isNew)
            return Completes(Result::Full);
        return kNotApplicable;

    case StepId::Records:
        if (fault == Fault::FailedWrite)
            return Completes(isNew ? Result::AllUnread : Result::FirstUnread);
        if (fault == Fault::FailedRead)
            return Completes(isNew ? Result::Full : Result::FirstUnread);
        if (fault == Fault::Silence)
            return Completes(Result::AllUnread);
        if (fault == Fault::OversizedChunk && isNew)
            return Completes(Result::Full);
        return kNotApplicable;

    case StepId::MaterialsWrite:
        // The old table goes again whole; the new records are written one by
        // one, a failed one is passed over and the end says so; a meter that
        // never takes a transfer ends the write with "Link Error".
        if (fault == Fault::FailedWrite) {
            Expectation e = isNew ? Completes(Result::TwelveRecords) : Completes(Result::Full, linkError);
            e.FinalLabel = isNew ? WorkerTexts::LinkError : WorkerTexts::Ready;
            return e;
        }
        if (fault == Fault::Silence) {
            Expectation e = Completes(Result::Unchanged);
            e.FinalLabel = WorkerTexts::LinkError;
            return e;
        }
        return kNotApplicable;

    case StepId::SetClock:
        if (fault == Fault::FailedWrite)
            return Completes(Result::Full);
        if (fault == Fault::Silence)
            return Completes(Result::ClockNotReached);
        return kNotApplicable;

    case StepId::Screen:
        if (fault == Fault::FailedWrite)
            return Completes(Result::Full, isNew ? std::vector<TextPair>{} : linkError);
        if (fault == Fault::FailedRead) {
            if (!isNew)
                return Completes(Result::Full, linkError);
            Expectation e = Completes(Result::ScreenCutShort);
            e.FirstBadChunk = 0;
            return e;
        }
        if (fault == Fault::Silence)
            return KeepsTrying(isNew ? std::vector<TextPair>{} : linkError);
        if (fault == Fault::BadChecksum && isNew) {
            Expectation e = Completes(Result::ScreenCutShort, {}, 1);
            e.FirstBadChunk = 5;
            return e;
        }
        return kNotApplicable;
    }
    return kNotApplicable;
}

// ---- Scenarios ------------------------------------------------------------------------

constexpr int kArchiveRecords = 3;
constexpr int kBadMaterial = 2;
constexpr int kBadScreenChunk = 5;
constexpr int kForever = 1000000;

Scenario BaseScenario(const Route& route)
{
    Scenario s = tlmsim::DefaultScenario(route.Gen);
    s.Records = tlmsim::GenerateRecords(s, kArchiveRecords, 11, {0, 30, 8, 6, 3, 17}, 1);
    return s;
}

// The transfer (1-based) that opens `step` in a run without faults.
using FirstTransfers = std::map<std::uint8_t, int>;

Scenario FaultyScenario(const Route& route, StepId step, Fault fault, const FirstTransfers& firsts)
{
    Scenario s = BaseScenario(route);
    const std::uint8_t command = CommandOf(step);
    auto& f = s.Fault;
    switch (fault) {
    case Fault::FailedWrite:
        f.Transfers.push_back({Direction::Write, 1, 1, command, FailureKind::Stall});
        break;
    case Fault::FailedRead:
        f.Transfers.push_back({Direction::Read, 1, 1, command, FailureKind::Stall});
        break;
    case Fault::Vanish:
        if (step == StepId::Connect)
            f.AbsentScans = 2;
        else
            f.VanishAtTransfer = firsts.at(command);
        break;
    case Fault::VanishAndReturn:
        // In the records, after the first has arrived: the read must go on
        // from the second, not start over.
        f.VanishAtTransfer = firsts.at(command) + (step == StepId::Records ? 3 : 0);
        f.ReappearAfterScans = 3;
        break;
    case Fault::WindowClosed:
        break;
    case Fault::WrongMarker:
        if (step == StepId::Index)
            f.IndexWrongMarkerTimes = 1;
        else
            f.MaterialWrongMarker = {kBadMaterial};
        break;
    case Fault::BadChecksum:
        if (step == StepId::Index)
            f.IndexBadCrcTimes = 1;
        else if (step == StepId::Screen)
            f.ScreenBadCrcChunks = {kBadScreenChunk};
        else
            f.MaterialBadCrc = {kBadMaterial};
        break;
    case Fault::OversizedChunk:
        f.Oversized = tlmsim::OversizedChunk{step == StepId::Index ? "index" : "record", 0,
                                             step == StepId::Index ? 20000u : 4096u, 1};
        break;
    case Fault::Silence:
        if (step == StepId::Connect)
            f.AbsentScans = kForever;
        else
            f.Transfers.push_back({Direction::Any, 1, kForever, command, FailureKind::Timeout});
        break;
    }
    return s;
}

// ---- Recording what the user sees -----------------------------------------------------

struct Box {
    QString Text;
    MessageIcon Icon;
};

// Pauses are recorded instead of slept. The status label's text is read on
// the UI thread at every pause and right after every call the worker has the
// UI thread make, so every text it shows is seen, however short the time
// before the next one.
class Watch : public QObject, public TestServices {
public:
    Watch()
    {
        qApp->installEventFilter(this);
        SetWaitHandler([this](int ms) {
            SampleLabel();
            std::function<void(int)> hook;
            {
                std::lock_guard lock(mutex_);
                hook = onPause_;
            }
            if (hook)
                hook(ms);
        });
        SetMessageBoxHandler([this](const QString& text, const QString&, MessageIcon icon) {
            std::lock_guard lock(mutex_);
            boxes_.push_back({text, icon});
        });
        TestPort().SetWait(ExchangeWait());
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() override
    {
        qApp->removeEventFilter(this);
        TestPort().SetWait({});
    }

    // The worker's calls reach the UI thread as queued calls; each is run
    // here so the label can be read before the next one can change it.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall || inCall_)
            return false;
        inCall_ = true;
        receiver->event(event);
        inCall_ = false;
        SampleOnUi();
        return true;
    }

    void SetLabel(QLabel* label) { label_ = label; }
    // Runs on the worker thread inside every pause.
    void SetOnPause(std::function<void(int)> hook)
    {
        std::lock_guard lock(mutex_);
        onPause_ = std::move(hook);
    }

    // UI thread, while the worker runs.
    void SampleOnUi()
    {
        if (!label_)
            return;
        const QString text = label_->text();
        std::lock_guard lock(mutex_);
        if (texts_.empty() || texts_.back() != text)
            texts_.push_back(text);
    }

    bool Saw(const QString& text) const
    {
        std::lock_guard lock(mutex_);
        return std::find(texts_.begin(), texts_.end(), text) != texts_.end();
    }
    std::vector<Box> Boxes() const
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    int BoxesWith(const QString& text) const
    {
        int n = 0;
        for (const Box& box : Boxes())
            n += box.Text == text ? 1 : 0;
        return n;
    }
    QString SeenTexts() const
    {
        std::lock_guard lock(mutex_);
        QStringList all;
        for (const QString& t : texts_)
            all << t;
        return all.join(QStringLiteral(" | "));
    }

private:
    // Worker thread: the label lives on the UI thread, so it is read there.
    void SampleLabel()
    {
        if (QThread::currentThread() == qApp->thread())
            return SampleOnUi();
        QMetaObject::invokeMethod(
            qApp, [this] { SampleOnUi(); }, Qt::BlockingQueuedConnection);
    }

    bool inCall_ = false;
    mutable std::mutex mutex_;
    QPointer<QLabel> label_;
    std::vector<QString> texts_;
    std::vector<Box> boxes_;
    std::function<void(int)> onPause_;
};

// Serves the UI thread's events until done() holds, reading the label as it goes.
template <class Done>
bool ServeUntil(Done done, Watch& watch, int timeoutMs)
{
    const bool ended = RunUntil(
        [&] {
            watch.SampleOnUi();
            return done();
        },
        timeoutMs);
    watch.SampleOnUi();
    return ended;
}

// ---- The windows an operation runs behind -------------------------------------------------

// The screenshot window's part in a screen read: a window with a gauge and a
// status label.
class ScreenWindow : public QWidget {
public:
    ScreenWindow()
    {
        auto* layout = new QVBoxLayout(this);
        Gauge = new QProgressBar(this);
        Gauge->setRange(0, 100);
        Label = new QLabel(this);
        layout->addWidget(Gauge);
        layout->addWidget(Label);
    }
    QProgressBar* Gauge;
    QLabel* Label;
};

const QDateTime kPcTime(QDate(2024, 2, 29), QTime(13, 14, 15));

QString Sentinel()
{
    return QStringLiteral("kept");
}

// ---- The fixture --------------------------------------------------------------------------

class FaultMatrix : public ::testing::TestWithParam<Cell> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SimulatedMeter::UnderPreload()) << "run under umockdev's preload (tlm_add_sim_test)";
        Lang = 1;
        ResetTestPort();
        formats_.emplace('.', "dd.MM.yyyy");
        TestPort().SetClock([] { return kPcTime; });
    }
    void TearDown() override
    {
        formats_.reset();
        Lang = 0;
    }

private:
    std::optional<FormatsScope> formats_; // puts the regional formats back
};

// Runs one operation as its window starts it. When the cell's worker keeps
// trying, ends it the way the user can once its step has failed a few times.
// Checks the result against `expect` when given.
void RunRoute(const Route& route, SimulatedMeter& sim, Watch& watch, const Expectation* expect,
              StepId step = StepId::Connect);

// Where each step's first transfer falls in a run without faults.
FirstTransfers FirstTransfersOf(const Route& route)
{
    static std::map<std::pair<int, int>, FirstTransfers> cache;
    const auto key = std::make_pair(int(route.Op), int(route.Gen));
    if (auto found = cache.find(key); found != cache.end())
        return found->second;
    FirstTransfers firsts;
    {
        SimulatedMeter sim(BaseScenario(route));
        Watch watch;
        RunRoute(route, sim, watch, nullptr);
        for (const auto& t : sim.Meter().Transfers())
            if (t.IsRequest && !firsts.contains(t.Command))
                firsts[t.Command] = t.Number;
    }
    cache[key] = firsts;
    return firsts;
}

BMTreadUSB* StartWorker(Watch& watch, Operation op, QProgressBar* gauge, QWidget* window, QLabel* label,
                        TStringGrid* grid, std::optional<MaterialTableRead> lastRead = std::nullopt)
{
    return StartWithWidgets(watch, op, gauge, window, label, grid, std::move(lastRead));
}

// Failed transfers of the step's command so far (connect: bus scans).
int FailuresSoFar(const SimulatedMeter& sim, StepId step)
{
    if (step == StepId::Connect)
        return sim.Meter().ScanCount();
    int failed = 0;
    for (const auto& t : sim.Meter().Transfers())
        if (t.Result != tlmsim::Outcome::Done &&
            (t.Command == CommandOf(step) || t.Command == 0 || step == StepId::Version))
            ++failed;
    return failed;
}

bool ArchiveRowIs(const GridData& t, int row, const QStringList& cells)
{
    for (int col = 0; col < t.ColCount(); ++col)
        if (t.Cell(col, row) != cells.value(col))
            return false;
    return true;
}

QStringList RowOf(const GridData& t, int row)
{
    QStringList cells;
    for (int col = 0; col < t.ColCount(); ++col)
        cells << t.Cell(col, row);
    return cells;
}

// Records lost through the link, as the read's box counts them.
int UnreadOf(Result outcome)
{
    switch (outcome) {
    case Result::FirstUnread:
        return 1;
    case Result::AllUnread:
        return kArchiveRecords;
    default:
        return 0;
    }
}

QString UnreadBoxText(int unread)
{
    return Tr(WorkerTexts::RecordsUnread, kArchiveRecords).arg(unread).arg(kArchiveRecords);
}

// The archive table the meter's records give.
GridData ReferenceArchive(const SimulatedMeter& sim, bool isNew)
{
    const auto table = sim.Meter().MaterialTable();
    MaterialNameTable names = InitialMaterialNames();
    TakeMaterialNames(table.data(), isNew, names);
    std::vector<std::uint8_t> records;
    for (int j = 0; j < kArchiveRecords; ++j) {
        const auto bytes = sim.Meter().With([j](const tlmsim::MeterModel& m) { return m.RecordBytes(j); });
        records.insert(records.end(), bytes.begin(), bytes.end());
    }
    GridData reference(6, 2);
    reference.SetListener(nullptr);
    FillArchiveTable(reference, records.data(), kArchiveRecords, isNew, names);
    return reference;
}

void RunRoute(const Route& route, SimulatedMeter& sim, Watch& watch, const Expectation* expect, StepId step)
{
    const bool isNew = route.Gen == Generation::New;
    const bool keepsTrying = expect && expect->End == Ending::KeepsTrying;
    // A step that keeps failing, or a search that keeps not finding the meter.
    auto stepFailedTwice = [&sim, step] { return FailuresSoFar(sim, step) >= 3 || sim.Meter().ScanCount() >= 4; };
    constexpr int kTimeoutMs = 120000;

    switch (route.Op) {
    case opReadArchive: {
        auto grid = std::make_unique<TStringGrid>();
        GridData& t = grid->Data();
        t.SetColCount(6);
        t.SetRowCount(3);
        t.SetCell(1, 1, Sentinel());
        auto form = std::make_unique<TForm2>();
        watch.SetLabel(form->Label1);
        StartWorker(watch, opReadArchive, form->CGauge1, form.get(), form->Label1, grid.get());
        form->show();
        if (keepsTrying) {
            ASSERT_TRUE(ServeUntil(stepFailedTwice, watch, kTimeoutMs)) << "the step never failed";
            form->Button1Click(); // "Отмена"
        }
        ASSERT_TRUE(ServeUntil([] { return !ExchangeIsRunning(); }, watch, kTimeoutMs)) << "the worker did not end";
        EXPECT_FALSE(form->isVisible()) << "the progress window closes at the end and on cancel";
        if (!expect)
            return;
        if (expect->Outcome == Result::Unchanged) {
            EXPECT_EQ(t.RowCount(), 3);
            EXPECT_EQ(t.Cell(1, 1), Sentinel()) << "a read that does not finish leaves the table";
            return;
        }
        // Only what was read, in the meter's order; no row stands for a
        // record the link lost.
        const int unread = UnreadOf(expect->Outcome);
        const GridData reference = ReferenceArchive(sim, isNew);
        if (unread == kArchiveRecords) {
            // Nothing read: the table as an empty archive leaves it.
            ASSERT_EQ(t.RowCount(), 2);
            EXPECT_TRUE(ArchiveRowIs(t, 1, QStringList(t.ColCount(), QString())));
        } else {
            ASSERT_EQ(t.ColCount(), isNew ? 5 : 6);
            EXPECT_TRUE(ArchiveRowIs(t, 0, RowOf(reference, 0)));
            ASSERT_EQ(t.RowCount(), kArchiveRecords - unread + 1);
            for (int row = 1; row < t.RowCount(); ++row) {
                const QStringList wanted = RowOf(reference, row + unread);
                EXPECT_TRUE(ArchiveRowIs(t, row, wanted))
                    << "row " << row << ": " << RowOf(t, row).join('|').toStdString() << " wanted "
                    << wanted.join('|').toStdString();
            }
        }
        const ArchiveRead* read = LastOutcome<ArchiveRead>();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Unread, std::uint32_t(unread));
        EXPECT_EQ(read->Announced(), std::uint32_t(kArchiveRecords));
        EXPECT_EQ(std::count(read->Missing.begin(), read->Missing.end(), true), 0)
            << "the meter marked no record missing";
        EXPECT_EQ(watch.BoxesWith(UnreadBoxText(unread)), unread > 0 ? 1 : 0);
        return;
    }
    case opReadMaterials: {
        auto form = std::make_unique<TForm3>(watch);
        watch.SetLabel(form->Label1);
        GridData before = form->StringGrid1->Data();
        before.SetListener(nullptr);
        StartWorker(watch, opReadMaterials, form->CGauge1, nullptr, form->Label1, form->StringGrid1);
        form->show();
        QPointer<TForm3> window = form.get();
        if (keepsTrying) {
            ASSERT_TRUE(ServeUntil(stepFailedTwice, watch, kTimeoutMs)) << "the step never failed";
            const GridData during = form->StringGrid1->Data();
            EXPECT_EQ(during.RowCount(), before.RowCount());
            form.reset(); // the user closes the window
        }
        ASSERT_TRUE(ServeUntil([] { return !ExchangeIsRunning(); }, watch, kTimeoutMs)) << "the worker did not end";
        if (!expect || !form)
            return;
        GridData reference = before;
        reference.SetListener(nullptr);
        MaterialNameTable names = InitialMaterialNames();
        TakeMaterialNames(sim.Meter().MaterialTable().data(), isNew, names);
        if (isNew)
            ShapeMaterialsGridForNewGeneration(reference);
        FillMaterialsGrid(reference, sim.Meter().MaterialTable().data(), isNew, names);
        const GridData& t = form->StringGrid1->Data();
        ASSERT_EQ(t.RowCount(), reference.RowCount());
        ASSERT_EQ(t.ColCount(), reference.ColCount());
        for (int row = 0; row < t.RowCount(); ++row)
            EXPECT_TRUE(ArchiveRowIs(t, row, RowOf(reference, row))) << "materials row " << row;
        return;
    }
    case opWriteMaterials: {
        const std::vector<std::uint8_t> meterBefore = sim.Meter().MaterialTable();
        MaterialTableRead lastRead;
        std::copy(meterBefore.begin(), meterBefore.end(), lastRead.Table.begin());
        lastRead.Names = InitialMaterialNames();
        TakeMaterialNames(meterBefore.data(), isNew, lastRead.Names);
        lastRead.NewGeneration = isNew;
        auto form = std::make_unique<TForm3>(watch);
        watch.SetLabel(form->Label1);
        GridData& g = form->StringGrid1->Data();
        if (isNew)
            ShapeMaterialsGridForNewGeneration(g);
        FillMaterialsGrid(g, meterBefore.data(), isNew, lastRead.Names);
        for (int row = 1; row <= MaterialCount(isNew); ++row)
            g.SetCell(1, row, QStringLiteral("Written %1").arg(row));
        std::vector<std::uint8_t> wanted(meterBefore.begin(), meterBefore.end());
        BuildMaterialTable(wanted.data(), g, isNew, lastRead.Names);
        std::atomic<bool> closeNow{false};
        std::atomic<bool> closed{false};
        if (expect && expect->CloseWindowMidWrite) {
            // Held in the pause after the first piece or record went out
            // until the window is gone.
            watch.SetOnPause([&, isNew](int ms) {
                if (ms == (isNew ? 25 : 15) && !closeNow) {
                    closeNow = true;
                    while (!closed)
                        QThread::msleep(1);
                }
            });
        }
        StartWorker(watch, opWriteMaterials, form->CGauge1, nullptr, form->Label1, form->StringGrid1, lastRead);
        form->show();
        if (expect && expect->CloseWindowMidWrite) {
            ASSERT_TRUE(ServeUntil([&] { return closeNow.load(); }, watch, kTimeoutMs)) << "the write never began";
            form.reset();
            closed = true;
        }
        if (keepsTrying) {
            ASSERT_TRUE(ServeUntil(stepFailedTwice, watch, kTimeoutMs)) << "the step never failed";
            form.reset();
        }
        ASSERT_TRUE(ServeUntil([] { return !ExchangeIsRunning(); }, watch, kTimeoutMs)) << "the worker did not end";
        watch.SetOnPause({});
        if (!expect)
            return;
        if (form && expect->FinalLabel) {
            EXPECT_EQ(form->Label1->text(), Tr(*expect->FinalLabel));
        }
        const std::vector<std::uint8_t> meterAfter = sim.Meter().MaterialTable();
        if (expect->Outcome == Result::Unchanged) {
            EXPECT_EQ(meterAfter, meterBefore);
        } else if (expect->Outcome == Result::TwelveRecords) {
            const int size = MaterialRecordNew::kSize;
            EXPECT_TRUE(std::equal(meterAfter.begin(), meterAfter.begin() + size, meterBefore.begin()));
            EXPECT_TRUE(std::equal(meterAfter.begin() + size, meterAfter.end(), wanted.begin() + size));
        } else {
            EXPECT_EQ(meterAfter, std::vector<std::uint8_t>(wanted.begin(), wanted.begin() + meterAfter.size()));
        }
        return;
    }
    case opSetClock: {
        const auto clockBefore = sim.Meter().Clock();
        StartWorker(watch, opSetClock, nullptr, nullptr, nullptr, nullptr);
        if (keepsTrying) {
            ASSERT_TRUE(ServeUntil(stepFailedTwice, watch, kTimeoutMs)) << "the step never failed";
            // No window to close: leaving the program ends it.
            ASSERT_TRUE(TThread::DetachAllAndWait(kTimeoutMs));
        }
        ASSERT_TRUE(ServeUntil([] { return !ExchangeIsRunning(); }, watch, kTimeoutMs)) << "the worker did not end";
        if (!expect)
            return;
        const QString timeSet = Tr(WorkerTexts::TimeSet);
        if (expect->Outcome == Result::Full) {
            EXPECT_EQ(sim.Meter().Clock(), ClockRecord(kPcTime));
            EXPECT_EQ(watch.BoxesWith(timeSet), 1);
        } else {
            EXPECT_EQ(sim.Meter().Clock(), clockBefore);
            EXPECT_EQ(watch.BoxesWith(timeSet), 0);
        }
        if (expect->Outcome == Result::ClockNotSet) {
            EXPECT_EQ(watch.BoxesWith(Tr(WorkerTexts::CheckConnection)), 1);
        }
        if (expect->Outcome == Result::ClockNotReached) {
            EXPECT_EQ(watch.BoxesWith(Tr(WorkerTexts::LinkError)), 1);
        }
        return;
    }
    case opReadScreen: {
        auto window = std::make_unique<ScreenWindow>();
        watch.SetLabel(window->Label);
        StartWorker(watch, opReadScreen, window->Gauge, nullptr, window->Label, nullptr);
        window->show();
        if (keepsTrying) {
            ASSERT_TRUE(ServeUntil(stepFailedTwice, watch, kTimeoutMs)) << "the step never failed";
            window.reset();
        }
        ASSERT_TRUE(ServeUntil([] { return !ExchangeIsRunning(); }, watch, kTimeoutMs)) << "the worker did not end";
        if (!expect)
            return;
        if (window) {
            EXPECT_EQ(window->Gauge->value(), 100) << "the screenshot window waits for 100";
        }
        // A read whose window went hands over nothing.
        const ScreenRead* image = LastOutcome<ScreenRead>();
        if (!isNew) {
            const auto screen = sim.Meter().With([](const tlmsim::MeterModel& m) { return m.Screen(); });
            const bool same = image && std::equal(screen.begin(), screen.end(), image->Old->Bytes.begin());
            EXPECT_EQ(same, expect->Outcome == Result::Full);
            return;
        }
        const int copiedRows = expect->Outcome == Result::Full             ? TScreenImageNew::kHeight
                               : expect->Outcome == Result::ScreenCutShort ? expect->FirstBadChunk
                                                                           : 0;
        for (int row = 0; row < TScreenImageNew::kHeight; ++row) {
            const auto chunk = sim.Meter().With([row](const tlmsim::MeterModel& m) { return m.ScreenChunk(row); });
            const bool copied =
                image && std::equal(chunk.begin(), chunk.begin() + TScreenImageNew::kRowBytes, image->New->Row(row));
            const bool blank =
                !image || std::all_of(image->New->Row(row), image->New->Row(row) + TScreenImageNew::kRowBytes,
                                      [](std::uint8_t b) { return b == 0; });
            if (row < copiedRows) {
                EXPECT_TRUE(copied) << "screen row " << row;
            } else {
                EXPECT_TRUE(blank) << "screen row " << row << " is not from this read";
            }
        }
        return;
    }
    }
}

TEST_P(FaultMatrix, ShowsTheSpecifiedOutcomeAndEnds)
{
    const Cell cell = GetParam();
    const Expectation expect = Expect(cell.R, cell.Step, cell.F);
    if (expect.End == Ending::NotApplicable)
        GTEST_SKIP() << "nothing in this step for this fault to hit";

    const FirstTransfers firsts = FirstTransfersOf(cell.R);
    // The run that found them may have left outcomes behind.
    Recorded() = {};
    SimulatedMeter sim(FaultyScenario(cell.R, cell.Step, cell.F, firsts));
    Watch watch;
    RunRoute(cell.R, sim, watch, &expect, cell.Step);

    EXPECT_FALSE(ExchangeIsRunning());
    EXPECT_FALSE(LibUSB.IsDeviceOpen()) << "every ending closes the meter";
    for (const TextPair& text : expect.Shown)
        EXPECT_TRUE(watch.Saw(Tr(text))) << "never shown: " << Tr(text).toStdString()
                                         << "; seen: " << watch.SeenTexts().toStdString();
    EXPECT_EQ(watch.BoxesWith(Tr(WorkerTexts::CrcError)), expect.CrcBoxes);
    for (const Box& box : watch.Boxes())
        EXPECT_TRUE(box.Text == Tr(WorkerTexts::CrcError) || box.Text == Tr(WorkerTexts::TimeSet) ||
                    box.Text == Tr(WorkerTexts::CheckConnection) || box.Text == Tr(WorkerTexts::LinkError) ||
                    box.Text == UnreadBoxText(UnreadOf(expect.Outcome)))
            << "unexpected box: " << box.Text.toStdString();
}

std::vector<Cell> AllCells()
{
    std::vector<Cell> cells;
    for (const Route& route : Routes())
        for (const StepId step : route.Steps)
            for (const Fault fault : kFaults)
                cells.push_back({route, step, fault});
    return cells;
}

INSTANTIATE_TEST_SUITE_P(EveryRouteStepAndFault, FaultMatrix, ::testing::ValuesIn(AllCells()),
                         [](const ::testing::TestParamInfo<Cell>& info) {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

// A meter that stops answering in the middle of a long old archive: every
// record request fails after the library's timeout and is passed over, and
// the cancel button still ends the read at the next record.
TEST(FaultMatrixAfterwards, CancelEndsARunOfFailingOldRecords)
{
    ASSERT_TRUE(SimulatedMeter::UnderPreload());
    Lang = 1;
    ResetTestPort();
    Watch watch;
    Scenario s = tlmsim::DefaultScenario(Generation::Old);
    s.Records = tlmsim::GenerateRecords(s, 60, 3, {0, 0, 9, 1, 2, 18}, 1);
    s.Fault.Transfers.push_back({Direction::Any, 1, kForever, cmdReadRecord, FailureKind::Timeout});
    SimulatedMeter sim(s);

    TStringGrid grid;
    grid.Data().SetCell(1, 1, Sentinel());
    TForm2 form;
    watch.SetLabel(form.Label1);
    StartWorker(watch, opReadArchive, form.CGauge1, &form, form.Label1, &grid);
    form.show();
    ASSERT_TRUE(ServeUntil([&] { return FailuresSoFar(sim, StepId::Records) >= 2; }, watch, 60000));
    form.Button1Click();
    const int failedAtCancel = FailuresSoFar(sim, StepId::Records);
    ASSERT_TRUE(ServeUntil([] { return !ExchangeIsRunning(); }, watch, 60000));

    EXPECT_LE(FailuresSoFar(sim, StepId::Records), failedAtCancel + 1) << "records went on after the cancel";
    EXPECT_EQ(grid.Data().Cell(1, 1), Sentinel());
    EXPECT_FALSE(form.isVisible());
    ASSERT_NE(LastOutcome<Failure>(), nullptr);
    EXPECT_EQ(LastOutcome<Failure>()->Kind, ExchangeFailureKind::Cancelled);
    Lang = 0;
}

// A new operation after every kind of ending starts from a clean state: the
// same meter, read twice, with a fault-ended read in between.
TEST(FaultMatrixAfterwards, AReadAfterACancelledOneRunsNormally)
{
    ASSERT_TRUE(SimulatedMeter::UnderPreload());
    Lang = 1;
    ResetTestPort();
    Watch watch;
    const Route route{opReadArchive, Generation::New, {}};
    {
        Scenario s = BaseScenario(route);
        s.Fault.Transfers.push_back({Direction::Any, 1, kForever, cmdReadIndex, FailureKind::Stall});
        SimulatedMeter sim(s);
        const Expectation stop = KeepsTrying();
        RunRoute(route, sim, watch, &stop, StepId::Index);
    }
    SimulatedMeter sim(BaseScenario(route));
    const Expectation full = Completes(Result::Full);
    RunRoute(route, sim, watch, &full);
    EXPECT_FALSE(LibUSB.IsDeviceOpen());
    Lang = 0;
}

} // namespace
