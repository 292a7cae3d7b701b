#include "MessageBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>

#include <mutex>

namespace {
std::mutex handlerMutex;
MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

// The box has no owner window, as the classic boxes of no window; it is
// application-modal so a click on one of the program's windows cannot bury
// it (the window system keeps a modal box above the program's windows), and
// it goes over a modal window that runs at the same time. The caller waits
// in a local event loop.
void ShowOnUiThread(const QString& text, const QString& caption, MessageIcon icon)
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
} // namespace

void MessageBox(const QString& text, const QString& caption, MessageIcon icon)
{
    MessageBoxHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    if (handler) {
        handler(text, caption, icon);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        ShowOnUiThread(text, caption, icon);
    else
        QMetaObject::invokeMethod(
            app, [&] { ShowOnUiThread(text, caption, icon); }, Qt::BlockingQueuedConnection);
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(handlerMutex);
    Handler() = std::move(handler);
}
