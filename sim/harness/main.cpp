// tlm-sim: plugs a simulated meter into an emulated USB bus and runs a program
// against it. The program is started unchanged as a child with umockdev's
// preload, so the libusb 0.1 it loads finds the meter on /dev/bus/usb.
//
//   tlm-sim [--log FILE|-] [--refuse permission|busy] SCENARIO.json [--] PROGRAM [ARGS...]
//   tlm-sim --screen FILE.pnm SCENARIO.json
//
// Serves until the program ends and returns its exit code. --screen writes the
// meter's display picture (PBM or PPM) and starts nothing. --refuse plugs in a
// meter this user may not use (see Refusal in sim/UsbBus.h).

#include "sim/UsbBus.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Process-wide on purpose: a signal handler reaches nothing else.
pid_t child = 0;

// Passes SIGINT, SIGTERM and SIGHUP on to the program and does not end tlm-sim. The wait below
// then gets the program's status, and the bus stays up until it has ended.
void Forward(int signal)
{
    if (child > 0)
        kill(child, signal);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: tlm-sim [--log FILE|-] [--refuse permission|busy] SCENARIO.json [--] PROGRAM [ARGS...]\n"
                 "       tlm-sim --screen FILE.pnm SCENARIO.json\n"
                 "Runs PROGRAM with a simulated TLM-1.1 meter on an emulated USB bus.\n"
                 "--log FILE     writes every transfer the meter sees to FILE (- for stderr).\n"
                 "--screen FILE  writes the meter's display picture and exits.\n"
                 "--refuse KIND  the meter is seen but cannot be used: permission (no write\n"
                 "               access to its node) or busy (another program holds it).\n");
    // Exit code 2 marks a usage error, as it marks the other failures tlm-sim reports before the
    // program starts.
    return 2;
}

int WriteScreen(const tlmsim::Scenario& scenario, const std::string& path)
{
    // Only a fresh model of the scenario is made; no bus and no preload are needed for --screen.
    const tlmsim::MeterModel meter(scenario);
    const auto& screen = meter.Screen();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "tlm-sim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    // A new meter's screen is written as binary PPM with one RGB triple per pixel; an old one's as
    // plain-text PBM.
    if (meter.IsNew()) {
        std::fprintf(file, "P6\n%d %d\n255\n", tlmsim::kNewScreenWidth, tlmsim::kNewScreenHeight);
        for (int y = 0; y < tlmsim::kNewScreenHeight; ++y)
            for (int x = 0; x < tlmsim::kNewScreenWidth; ++x) {
                const std::uint16_t pixel = tlmsim::NewScreenPixel(screen, x, y);
                // The pixel is split as 5, 6 and 5 bit fields and scaled up. For example, 0xFFFF
                // gives 31<<3=248, 63<<2=252 and 31<<3=248, so full white is written as 248 252
                // 248.
                const unsigned char rgb[3] = {static_cast<unsigned char>((pixel >> 11) << 3),
                                              static_cast<unsigned char>(((pixel >> 5) & 0x3F) << 2),
                                              static_cast<unsigned char>((pixel & 0x1F) << 3)};
                std::fwrite(rgb, 1, 3, file);
            }
    } else {
        // In PBM, '1' is a dark pixel, so a true OldScreenPixel shows as black.
        std::fprintf(file, "P1\n%d %d\n", tlmsim::kOldScreenWidth, tlmsim::kOldScreenHeight);
        for (int y = 0; y < tlmsim::kOldScreenHeight; ++y) {
            for (int x = 0; x < tlmsim::kOldScreenWidth; ++x)
                std::fputc(tlmsim::OldScreenPixel(screen, x, y) ? '1' : '0', file);
            std::fputc('\n', file);
        }
    }
    std::fclose(file);
    return 0;
}

// Puts umockdev's preload first and keeps any the caller had. An unset or empty value gives just
// the library, and "libfoo.so" gives "libumockdev-preload.so.0:libfoo.so".
std::string WithPreload(const char* current)
{
    const std::string preload = "libumockdev-preload.so.0";
    if (!current || !*current)
        return preload;
    return preload + ":" + current;
}

} // namespace

int main(int argc, char** argv)
{
    std::string logPath;
    std::string screenPath;
    std::string scenarioPath;
    tlmsim::Refusal refusal = tlmsim::Refusal::None;
    int first = 1;
    // Options are taken until the first argument after the scenario path. That argument and
    // everything after it belong to the program, so the program's own flags are never read here. A
    // "--" right after the scenario is dropped.
    for (; first < argc; ++first) {
        const std::string arg = argv[first];
        // An option with nothing after it is not taken as an option; it falls through to the
        // scenario or program branches.
        if (arg == "--log" && first + 1 < argc) {
            logPath = argv[++first];
        } else if (arg == "--refuse" && first + 1 < argc) {
            const std::string kind = argv[++first];
            if (kind == "permission")
                refusal = tlmsim::Refusal::Permission;
            else if (kind == "busy")
                refusal = tlmsim::Refusal::Busy;
            else
                return Usage();
        } else if (arg == "--screen" && first + 1 < argc) {
            screenPath = argv[++first];
        } else if (arg == "-h" || arg == "--help") {
            return Usage();
        } else if (scenarioPath.empty()) {
            scenarioPath = arg;
        } else {
            if (arg == "--")
                ++first;
            break;
        }
    }
    // A program is required unless --screen asks only for the picture.
    if (scenarioPath.empty() || (first >= argc && screenPath.empty()))
        return Usage();

    tlmsim::Scenario scenario;
    try {
        scenario = tlmsim::LoadScenario(scenarioPath);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tlm-sim: %s\n", error.what());
        return 2;
    }

    if (!screenPath.empty())
        return WriteScreen(scenario, screenPath);

    FILE* log = nullptr;
    // "-" logs to stderr, which is kept open at the end.
    if (logPath == "-")
        log = stderr;
    else if (!logPath.empty() && !(log = std::fopen(logPath.c_str(), "w"))) {
        std::fprintf(stderr, "tlm-sim: cannot write %s: %s\n", logPath.c_str(), std::strerror(errno));
        return 2;
    }

    auto meter = std::make_shared<tlmsim::SharedMeter>(std::move(scenario));
    if (log)
        meter->With([log](tlmsim::MeterModel& model) {
            // The observer runs for each transfer the meter sees. Each line is flushed at once, so
            // the log holds everything up to a kill of tlm-sim.
            model.SetObserver([log](const tlmsim::Transfer& transfer) {
                std::fprintf(log, "%s\n", tlmsim::FormatTransfer(transfer).c_str());
                std::fflush(log);
            });
        });

    int status = 0;
    {
        tlmsim::UsbBus bus; // sets UMOCKDEV_DIR, inherited by the child
        bus.AddMeter(meter, refusal);
        // The preload string is built before fork, so the child only has to set it.
        const std::string preload = WithPreload(std::getenv("LD_PRELOAD"));

        child = fork();
        if (child < 0) {
            std::perror("tlm-sim: fork");
            return 2;
        }
        if (child == 0) {
            // Only the child's environment changes; tlm-sim itself does not run under the preload.
            setenv("LD_PRELOAD", preload.c_str(), 1);
            execvp(argv[first], argv + first);
            std::fprintf(stderr, "tlm-sim: cannot start %s: %s\n", argv[first], std::strerror(errno));
            // _exit skips the atexit handlers and the stdio buffers copied from the parent. 127 is
            // the code shells use for a program that cannot be started.
            _exit(127);
        }
        // The handlers are set only in the parent, after fork, once child holds the program's pid.
        for (int signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(signal, Forward);
        // A forwarded signal can interrupt waitpid with EINTR, so the wait is retried until the
        // program has ended.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }
    // The closing brace above has already destroyed the bus, unplugging the meter once the program
    // is gone.
    if (log && log != stderr)
        std::fclose(log);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A program killed by a signal is reported as a shell would report it: SIGTERM (15) gives 143.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}
