#include "app/MainWindow.h"
#include "platform/Application.h"
#include "platform/FileReplacement.h"

#include <exception>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TForm1 form;
    // The words left after Qt took its own, as given: a project file name
    // that is no UTF-8 keeps its bytes (QCoreApplication::arguments() would
    // turn them into U+FFFD).
    form.CommandLine.clear();
    for (int i = 1; i < argc; ++i)
        form.CommandLine << FileNameText(QByteArray(argv[i]));
    // All arguments together name one project file, so a name with blanks
    // need not be quoted.
    if (argc > 1) {
        try {
            form.Action1Execute(nullptr);
        } catch (...) {
            TApplication::ShowException(std::current_exception());
        }
    }
    form.show();
    return app.exec();
}
