#include "app/MainWindow.h"
#include "app/StartOptions.h"
#include "platform/Application.h"
#include "platform/FileReplacement.h"

#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    // Answered before the application object: no display is needed for them.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto answer = StartOptionAnswer(arguments)) {
        std::fputs(answer->toLocal8Bit().constData(), stdout);
        return 0;
    }
    TApplication app(argc, argv);
    int status = 0;
    {
        TForm1 form(app.Services());
        // The words left after Qt took its own, as given: a project file name
        // that is no UTF-8 keeps its bytes (QCoreApplication::arguments() would
        // turn them into U+FFFD).
        form.CommandLine.clear();
        for (int i = 1; i < argc; ++i)
            form.CommandLine << FileNameText(QByteArray(argv[i]));
        // All arguments together name one project file, so a name with blanks
        // need not be quoted.
        if (!form.CommandLine.isEmpty()) {
            try {
                form.Action1Execute(nullptr);
            } catch (...) {
                app.ShowException(std::current_exception());
            }
        }
        form.show();
        status = app.exec();
    }
    return TApplication::Finish(status);
}
