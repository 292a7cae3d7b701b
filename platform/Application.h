#pragma once
// The application object. An exception that escapes an event handler ends up
// here and is shown in an error box with its message, as the standard error
// report of the classic toolkits does; the program goes on running.

#include "platform/PlatformServices.h"

#include <QApplication>

#include <exception>

// TApplication — the toolkit's application object with its standard error
// report.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // What the program's windows ask of the desktop, with the desktop's own
    // box and question windows and its document opener: main hands it to the
    // main window, which hands it on.
    PlatformServices& Services() { return services_; }

    // The text the report shows for an exception: its message, or the empty
    // text for a kind it does not know.
    static QString ExceptionMessage(std::exception_ptr error);
    void ShowException(std::exception_ptr error);

    // What main() returns, once everything the program owns has gone. On
    // Wayland the process ends right here instead, with the application object
    // left in place: Qt 6.4 can deadlock tearing down its Wayland display (an
    // event thread that quits leaves behind a read it was handed, and the
    // other waits for that read forever), which hung the program after its
    // last window had closed. Static objects (the settings) still go as at
    // any end of the process.
    static int Finish(int status);

private:
    PlatformServices services_;
};
