#include "Application.h"

#include <QMainWindow>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ТЛМ"));
    window.resize(684, 212);
    window.show();
    return app.exec();
}
