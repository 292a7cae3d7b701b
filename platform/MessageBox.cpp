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

// A box without an owner does not block the other windows; the caller still
// waits for it, in a local event loop.
void ShowOnUiThread(const QString& text, const QString& caption, MessageIcon icon)
{
    // While a modal window runs, a box of no window would be blocked by it and
    // could never be closed; it goes over the modal window instead.
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                    QMessageBox::Ok, QApplication::activeModalWidget());
    box.setWindowModality(Qt::NonModal);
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
