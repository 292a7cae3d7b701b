// Soak: many archive reads from the simulated meter in one run, with the
// progress window, the material settings window and the screenshot window
// opened and closed between them, as a user would over a long session.
// Resident memory and the number of threads must settle: after a warm-up
// (libraries loaded, fonts and caches filled) neither may keep growing.
//
//   soak_archive_reads [reads=200] [records=100] [allowed RSS growth in KiB=8192] [parts=ms]
//
// Runs under umockdev's preload (ctest -L soak after configuring with
// -DTLM_SOAK=ON, or by hand, see tests/soak/README.md). Exit code 0 when stable.

#include "link/ExchangeWorker.h"
#include "platform/PlatformServices.h"
#include "platform/StringGrid.h"
#include "sim/SimulatedMeter.h"
#include "windows/MaterialsWindow.h"
#include "windows/ScreenshotWindow.h"

#include "platform/Application.h"
#include "tests/support/Recorder.h"
#include "tests/support/StartWithWidgets.h"
#include "windows/ProgressWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>

#include <cstdio>
#include <malloc.h>
#include <memory>

using tlmsim::Generation;
using tlmsim::SimulatedMeter;

namespace {

struct ProcessFigures {
    long RssKiB = 0;
    long Threads = 0;
    long HeapInUseKiB = 0; // what the program holds of the C heap
};

// VmRSS and Threads of /proc/self/status. The style draws header sections
// through Qt's pixmap cache, which fills up to its limit (10 MiB) with each
// new window's palette; it is emptied first, so a bounded cache does not
// read as growth.
ProcessFigures ReadFigures()
{
    QPixmapCache::clear();
    malloc_trim(0);
    ProcessFigures figures;
    QFile status(QStringLiteral("/proc/self/status"));
    figures.HeapInUseKiB = static_cast<long>(mallinfo2().uordblks / 1024);
    if (!status.open(QIODevice::ReadOnly))
        return figures;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            figures.RssKiB = parts[1].toLong();
        else if (parts[0] == "Threads:")
            figures.Threads = parts[1].toLong();
    }
    return figures;
}

// A short rest between turns: a soak run makes tens of thousands of
// hand-overs to the UI thread.
template <class Done>
bool ServeUntil(Done done)
{
    if (!RunUntil(done, 120000, 200))
        return false;
    // Finished workers free themselves through deferred deletes.
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool ExchangeEnded()
{
    return !ExchangeIsRunning() && TThread::RunningCount() == 0;
}

tlmsim::Scenario ScenarioFor(int read, int records)
{
    const Generation generation = read % 2 == 0 ? Generation::New : Generation::Old;
    tlmsim::Scenario s = tlmsim::DefaultScenario(generation);
    s.Records = tlmsim::GenerateRecords(s, records, static_cast<std::uint32_t>(read + 1), {0, 0, 8, 1, 3, 17}, 1);
    return s;
}

bool ReadArchive(PlatformServices& services, TStringGrid& table, int records)
{
    auto progress = std::make_unique<TForm2>();
    Recorded() = {}; // a soak keeps no outcome beyond its round
    StartWithWidgets(services, opReadArchive, progress->CGauge1, progress.get(), progress->Label1, &table);
    progress->show();
    if (!ServeUntil(ExchangeEnded))
        return false;
    return table.Data().RowCount() == records + 1;
}

bool ReadMaterials(PlatformServices& services)
{
    auto window = std::make_unique<TForm3>(services);
    window->StartExchange(opReadMaterials);
    window->show();
    const bool ended = ServeUntil(ExchangeEnded);
    window->close();
    return ended && !window->StringGrid1->Data().Cell(1, 1).isEmpty();
}

bool ReadScreen(PlatformServices& services)
{
    auto window = std::make_unique<TForm5>(services);
    window->show();
    window->Button1Click(window->Button1);
    // The window renders the picture and enables its button again.
    const bool rendered = ServeUntil([&] { return ExchangeEnded() && window->Button1->isEnabled(); });
    window->close();
    return rendered;
}

// What the simulated meter's own transfer log holds, roughly.
long LogBytes(const SimulatedMeter& sim)
{
    long bytes = 0;
    for (const auto& t : sim.Meter().Transfers())
        bytes += static_cast<long>(sizeof(t) + t.Bytes.capacity() + t.Note.capacity());
    return bytes;
}

// A widget shown and destroyed with no exchange.
template <class Widget, class... Made>
void OpenAndCloseIdle(Made&... with)
{
    auto widget = std::make_unique<Widget>(with...);
    widget->show();
    ServeUntil([] { return true; });
}

// The same read with no screenshot window: a bare gauge and label.
bool ReadScreenBare(PlatformServices& services)
{
    auto window = std::make_unique<QWidget>();
    auto* gauge = new QProgressBar(window.get());
    auto* label = new QLabel(window.get());
    Recorded() = {};
    StartWithWidgets(services, opReadScreen, gauge, nullptr, label, nullptr);
    window->show();
    return ServeUntil(ExchangeEnded) && gauge->value() == 100;
}

void Print(const char* when, int read, const ProcessFigures& f)
{
    std::printf("%-10s after %3d reads: VmRSS %7ld KiB, heap in use %7ld KiB, threads %ld\n", when, read, f.RssKiB,
                f.HeapInUseKiB, f.Threads);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
    const int records = argc > 2 ? std::atoi(argv[2]) : 100;
    const long allowedGrowthKiB = argc > 3 ? std::atol(argv[3]) : 8192;
    // What runs per read (see README.md): m materials window, s screenshot
    // window; for narrowing down growth: n no archive read, p a screen read
    // without its window, f / g an idle materials window / grid, k one meter
    // for the whole run.
    const QByteArray windows = argc > 4 ? QByteArray(argv[4]) : QByteArray("ms");
    constexpr int kWarmUp = 20;

    if (!SimulatedMeter::UnderPreload()) {
        std::fprintf(stderr, "run under LD_PRELOAD=libumockdev-preload.so.0\n");
        return 2;
    }
    PlatformServices services;
    services.SetWaitHandler([](int) {});
    TestPort().SetWait(services.ExchangeWait());
    services.SetMessageBoxHandler([](const QString&, const QString&, MessageIcon) {});

    TStringGrid table;
    const ProcessFigures start = ReadFigures();
    Print("start", 0, start);
    ProcessFigures warm = start;
    // k: one meter for the whole run instead of a fresh one per read; its
    // transfer log then grows by what `LogBytes` counts.
    std::unique_ptr<SimulatedMeter> kept;
    if (windows.contains('k'))
        kept = std::make_unique<SimulatedMeter>(ScenarioFor(0, records));
    for (int read = 0; read < reads; ++read) {
        std::unique_ptr<SimulatedMeter> fresh;
        if (!kept)
            fresh = std::make_unique<SimulatedMeter>(ScenarioFor(read, records));
        if (!windows.contains('n') && !ReadArchive(services, table, records)) {
            std::fprintf(stderr, "archive read %d did not end with %d rows\n", read + 1, records + 1);
            return 1;
        }
        if ((windows.contains('m') && !ReadMaterials(services)) || (windows.contains('s') && !ReadScreen(services)) ||
            (windows.contains('p') && !ReadScreenBare(services))) {
            std::fprintf(stderr, "window exchange after read %d failed\n", read + 1);
            return 1;
        }
        if (windows.contains('f'))
            OpenAndCloseIdle<TForm3>(services);
        if (windows.contains('g'))
            OpenAndCloseIdle<TStringGrid>();
        if (read + 1 == std::min(kWarmUp, reads)) {
            warm = ReadFigures();
            Print("warm", read + 1, warm);
        } else if ((read + 1) % 50 == 0) {
            Print("", read + 1, ReadFigures());
        }
    }
    const ProcessFigures end = ReadFigures();
    Print("end", reads, end);
    if (kept)
        std::printf("the kept meter's transfer log: %ld KiB\n", LogBytes(*kept) / 1024);

    const long growth = end.RssKiB - warm.RssKiB;
    std::printf("RSS growth after warm-up: %ld KiB (allowed %ld); threads %ld -> %ld\n", growth, allowedGrowthKiB,
                warm.Threads, end.Threads);
    const bool stable = growth <= allowedGrowthKiB && end.Threads <= warm.Threads;
    std::printf(stable ? "stable\n" : "NOT stable\n");
    return stable ? 0 : 1;
}
