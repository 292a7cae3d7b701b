#include "platform/MessageBoxWindow.h"

#include "platform/PlatformServices.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <vector>

namespace {

// The window the user is working in when a box opens: a modal window that
// runs, else the active one, else the main window.
QWindow* WindowUnderTheBox()
{
    QWidget* under = QApplication::activeModalWidget();
    if (!under)
        under = QApplication::activeWindow();
    if (!under)
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && qobject_cast<QMainWindow*>(window))
                under = window;
    return under ? under->windowHandle() : nullptr;
}

// The window system keeps a modal box above the program's windows; the
// caller waits in a local event loop. The box has no owner widget, but its
// window stands on the one under it: X11 keeps an ownerless modal box above
// the program by itself, a Wayland compositor only a window that names the
// window it belongs to, and would otherwise let a click on that one bury it.
void ShowBoxWindow(const QString& text, const QString& caption, MessageIcon icon)
{
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Closing the main window ends the program even while a box is open.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.winId();
    if (QWindow* under = WindowUnderTheBox())
        box.windowHandle()->setTransientParent(under);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
}

bool ShowYesNoWindow(const QString& text, const QString& caption)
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

int ShowQuestionWindow(const QString& text, const QString& caption, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, caption, text);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAttribute(Qt::WA_QuitOnClose, false);
    std::vector<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i == buttons.size() - 1;
        added.push_back(box.addButton(buttons.at(i), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
    }
    if (added.empty())
        return -1;
    box.setDefaultButton(qobject_cast<QPushButton*>(added.front()));
    box.setEscapeButton(added.back());
    box.exec();
    for (std::size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return static_cast<int>(i);
    return static_cast<int>(added.size()) - 1;
}

} // namespace

void UseMessageBoxWindows(PlatformServices& services)
{
    services.SetMessageBoxPresenter(ShowBoxWindow);
    services.SetYesNoPresenter(ShowYesNoWindow);
    services.SetQuestionPresenter(ShowQuestionWindow);
}
