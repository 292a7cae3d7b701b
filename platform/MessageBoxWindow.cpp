#include "platform/MessageBoxWindow.h"

#include "platform/MessageBox.h"

#include <QEventLoop>
#include <QMessageBox>

namespace {

// The window system keeps a modal box above the program's windows; the
// caller waits in a local event loop.
void ShowBoxWindow(const QString& text, const QString& caption, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Closing the main window ends the program even while a box is open.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
}

bool ShowQuestionWindow(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAttribute(Qt::WA_QuitOnClose, false);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
    return box.result() == QMessageBox::Yes;
}

} // namespace

void UseMessageBoxWindows()
{
    SetMessageBoxPresenter(ShowBoxWindow);
    SetQuestionPresenter(ShowQuestionWindow);
}
