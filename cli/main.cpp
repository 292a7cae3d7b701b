// tlm-cli: the meter's archive, materials, clock and display for scripts and
// lab automation, on the program's own code without windows.

#include "cli/CliArguments.h"
#include "cli/CliDispatcher.h"
#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A reader that went away (`tlm-cli journal list | head -1`) is a failed
    // write like a full disk: status 6 with the reason, not a silent death by
    // SIGPIPE that a script could not tell from a crash.
    std::signal(SIGPIPE, SIG_IGN);
    // A protocol's fonts need Qt Gui; a terminal tool needs no display.
    const bool painting = CliNeedsPainting(QStringList(argv + 1, argv + argc));
    if (painting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        painting ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    // As the program's own application object does: libraries that print
    // numbers with the C library (the workbook writer) write a point.
    KeepCNumericConversions();
    // The words as given: a file name that is no UTF-8 keeps its bytes, where
    // QCoreApplication::arguments() would turn them into U+FFFD.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << FileNameText(QByteArray(argv[i]));
    const int code = RunCli(arguments);
    // A worker that would not stop after a give-up must not outlive the
    // application object: leave without destroying it.
    if (!TThread::DetachAllAndWait(5000)) {
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    return code;
}
