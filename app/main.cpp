#include "app/MainWindow.h"
#include "platform/Application.h"

#include <exception>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    TForm1 form;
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
