#pragma once
// The application object. An exception that escapes an event handler ends up
// here and is shown in an error box with its message, as the standard error
// report of the classic toolkits does; the program goes on running.

#include <QApplication>

#include <exception>

// TApplication — the toolkit's application object with its standard error
// report.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The text the report shows for an exception: its message, or the empty
    // text for a kind it does not know.
    static QString ExceptionMessage(std::exception_ptr error);
    static void ShowException(std::exception_ptr error);
};
