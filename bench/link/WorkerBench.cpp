// The archive read of a new-generation meter with 4000 records, from the
// simulated meter through the real binding and libusb 0.1, with the real
// pauses. Reports how much the read takes beyond the sum of its pauses, per
// record, how long the UI thread ever went without serving its events, and
// the longest any single event it handled took (the fill of the table, the
// views taking in its new rows, a repaint of the shown table, a progress step).
// The second argument picks how the simulator serves the transfers: 0 in the
// calling thread (the in-process lane, as in the tests), 1 through umockdev's
// socket (as for a program run under tlm-sim, the demo).
//
// Runs under umockdev's preload; started without it, it starts itself again
// with it.

#include "bench/link/PlausibleArchive.h"
#include "link/ExchangeWorker.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "link/MeterPort.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "platform/Wait.h"
#include "sim/Scenario.h"
#include "sim/UsbBus.h"
#include "windows/ExchangeWidgets.h"
#include "windows/ProgressWindow.h"

#include "platform/Application.h"
#include "tables/ArchiveTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr int kRecords = 4000;

// Times each event the UI thread takes from its loop. Events sent while one is
// being handled are part of that one.
class TimedApplication : public TApplication {
public:
    using TApplication::TApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThread() != thread() || handling_)
            return TApplication::notify(receiver, event);
        handling_ = true;
        QElapsedTimer clock;
        clock.start();
        const bool handled = TApplication::notify(receiver, event);
        handling_ = false;
        longestNs_ = std::max(longestNs_, clock.nsecsElapsed());
        return handled;
    }

    void ForgetLongest() { longestNs_ = 0; }
    double LongestMs() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    bool handling_ = false;
    qint64 longestNs_ = 0;
};

TimedApplication& App()
{
    return *static_cast<TimedApplication*>(QCoreApplication::instance());
}

// Chooses the simulator's lane for the buses made from here on.
void UseLane(bool throughSocket)
{
    if (throughSocket)
        setenv("TLM_SIM_LANE", "socket", 1);
    else
        unsetenv("TLM_SIM_LANE");
}

void ReadArchive(benchmark::State& state)
{
    const int kRecords = static_cast<int>(state.range(0));
    UseLane(state.range(1) != 0);
    tlmsim::UsbBus bus;
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(tlmsim::Generation::New);
    scenario.Records = tlmsim::GenerateRecords(scenario, kRecords, 11, {0, 0, 8, 2, 3, 17}, 1);
    bus.AddMeter(std::make_shared<tlmsim::SharedMeter>(scenario));

    std::atomic<long long> pausedMs{0};
    PlatformServices services; // boxes on standard error
    const WaitHandler pause = [&](int ms) {
        pausedMs += ms;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    double beyondPerRecordMs = 0;
    double longestUiGapMs = 0;
    double longestUiEventMs = 0;
    for (auto _ : state) {
        // Shown as in the program, so the views' work on the new rows and
        // their repaint are part of what the UI thread does.
        TForm2 form;
        form.show();
        TStringGrid grid;
        grid.resize(684, 400);
        grid.show();
        QCoreApplication::processEvents();
        App().ForgetLongest();
        pausedMs = 0;
        QElapsedTimer gapClock;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, gapClock.nsecsElapsed());
            gapClock.restart();
        });
        QElapsedTimer clock;
        clock.start();
        gapClock.start();
        ticker.start();
        MeterPort port;
        port.SetWait(pause);
        port.Start(opReadArchive, new ExchangeWidgets(services, &form, form.CGauge1, &form, form.Label1, &grid));
        while (TThread::UnfinishedCount() > 0 || clock.elapsed() < 10) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const double elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        ticker.stop();
        // The views take in the rows and repaint on the turns after the fill.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        longestUiEventMs = App().LongestMs();
        if (grid.Data().RowCount() != kRecords + 1)
            state.SkipWithError("the table was not filled");
        beyondPerRecordMs = (elapsedMs - static_cast<double>(pausedMs.load())) / kRecords;
        longestUiGapMs = static_cast<double>(longestGap) / 1e6;
    }
    state.counters["beyond_pauses_ms_per_record"] = beyondPerRecordMs;
    state.counters["longest_ui_gap_ms"] = longestUiGapMs;
    state.counters["longest_ui_event_ms"] = longestUiEventMs;
}
BENCHMARK(ReadArchive)
    ->ArgNames({"records", "socket"})
    ->Args({200, 0})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The same record requests and answers made straight through the binding on
// this thread, without the worker: the cost of the emulated USB alone.
void RecordTransfersAlone(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    UseLane(state.range(1) != 0);
    tlmsim::UsbBus bus;
    tlmsim::Scenario scenario = tlmsim::DefaultScenario(tlmsim::Generation::New);
    scenario.Records = tlmsim::GenerateRecords(scenario, count, 11, {0, 0, 8, 2, 3, 17}, 1);
    bus.AddMeter(std::make_shared<tlmsim::SharedMeter>(scenario));
    if (LibUSB.Load() != lrLoaded || LibUSB.FindDevice() != fdOpen) {
        state.SkipWithError("no simulated meter");
        return;
    }
    std::uint8_t record[ArchiveRecord::kSize];
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        for (int j = 0; j < count; ++j) {
            SendRecordRequest(LibUSB, static_cast<std::uint32_t>(j), true);
            ReadChunked(LibUSB, record, ArchiveRecord::kSize);
        }
    }
    const double elapsedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    LibUSB.CloseDevice();
    state.counters["ms_per_record"] =
        elapsedMs / (static_cast<double>(count) * static_cast<double>(state.iterations()));
}
BENCHMARK(RecordTransfersAlone)
    ->ArgNames({"records", "socket"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Filling the table on the UI thread is the one long stretch the read asks of
// it; measured alone, for comparison with the longest gap above.
void FillTable(benchmark::State& state)
{
    std::vector<std::uint8_t> records(std::size_t{kRecords} * ArchiveRecord::kSize);
    for (int j = 0; j < kRecords; ++j) {
        std::uint8_t* r = records.data() + std::size_t(j) * ArchiveRecord::kSize;
        r[0] = static_cast<std::uint8_t>(j);
        r[16] = 3;
        r[19] = 5;
        r[20] = 3;
        r[21] = 17;
    }
    for (auto _ : state) {
        GridData grid;
        FillArchiveTable(grid, records.data(), kRecords, true, InitialMaterialNames());
        benchmark::DoNotOptimize(grid.RowCount());
    }
}
BENCHMARK(FillTable)->Unit(benchmark::kMillisecond);

// The table's part of a read on the UI thread, each a separate event there:
// the fill, then the views taking in the new rows, then their repaint.
void FillShownTable(benchmark::State& state)
{
    const auto count = static_cast<std::uint32_t>(state.range(0));
    const bool newGeneration = state.range(1) == 1;
    const auto records = PlausibleArchive(count);
    double fillMs = 0;
    double viewsMs = 0;
    double repaintMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<TStringGrid>();
        grid->resize(684, 400);
        grid->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        FillArchiveTable(grid->Data(), records.data(), count, newGeneration, InitialMaterialNames());
        fillMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        grid->FlushChanges();
        viewsMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        grid->repaint();
        repaintMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["fill_ms"] = fillMs;
    state.counters["views_ms"] = viewsMs;
    state.counters["repaint_ms"] = repaintMs;
}
BENCHMARK(FillShownTable)
    ->ArgNames({"records", "new"})
    ->Args({1984, 0})
    ->Args({4000, 1})
    ->Args({131070, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

bool UnderPreload()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "umockdev-preload");
}

} // namespace

int main(int argc, char** argv)
{
    if (!UnderPreload()) {
        setenv("LD_PRELOAD", "libumockdev-preload.so.0", 1);
        execv("/proc/self/exe", argv);
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TimedApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
