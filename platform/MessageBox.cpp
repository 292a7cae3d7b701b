/*
 * Sends a message box or a yes/no question to a test handler if one is set, else to the program's
 * presenter on the UI thread, else to standard error or a No answer. The four function objects
 * live in function-local statics, and one mutex guards every read and write of them. Each call
 * copies the function it needs under the lock and runs the copy unlocked, so a box that stays open
 * holds no lock and the setters can run meanwhile.
 */
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace {

std::mutex handlerMutex;
MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}
MessageBoxHandler& Presenter()
{
    static MessageBoxHandler presenter;
    return presenter;
}

// Returns a copy so the caller runs it after the lock is released; a handler that called a setter
// while this non-recursive mutex was held would deadlock.
MessageBoxHandler Current(MessageBoxHandler& which)
{
    std::lock_guard lock(handlerMutex);
    return which;
}

void PrintBox(const QString& text, const QString& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

} // namespace

void MessageBox(const QString& text, const QString& caption, MessageIcon icon)
{
    if (const MessageBoxHandler handler = Current(Handler())) {
        handler(text, caption, icon);
        return;
    }
    const MessageBoxHandler presenter = Current(Presenter());
    QCoreApplication* app = QCoreApplication::instance();
    if (!presenter || !app) {
        PrintBox(text, caption);
        return;
    }
    // A blocking queued call made from the UI thread to itself would never return, so the
    // presenter runs directly there. From a worker thread the call waits until the box closes,
    // which keeps the references captured by the lambda valid.
    if (QThread::currentThread() == app->thread())
        presenter(text, caption, icon);
    else
        QMetaObject::invokeMethod(
            app, [&] { presenter(text, caption, icon); }, Qt::BlockingQueuedConnection);
}

namespace {

YesNoHandler& YesNoHandlerSet()
{
    static YesNoHandler handler;
    return handler;
}
YesNoHandler& YesNoPresenter()
{
    static YesNoHandler presenter;
    return presenter;
}

YesNoHandler CurrentYesNo(YesNoHandler& which)
{
    std::lock_guard lock(handlerMutex);
    return which;
}

} // namespace

bool AskYesNo(const QString& text, const QString& caption)
{
    if (const YesNoHandler handler = CurrentYesNo(YesNoHandlerSet()))
        return handler(text, caption);
    const YesNoHandler presenter = CurrentYesNo(YesNoPresenter());
    QCoreApplication* app = QCoreApplication::instance();
    // With no presenter or no application object nobody can answer, so the question counts as No.
    if (!presenter || !app)
        return false;
    if (QThread::currentThread() == app->thread())
        return presenter(text, caption);
    bool answer = false;
    QMetaObject::invokeMethod(
        app, [&] { answer = presenter(text, caption); }, Qt::BlockingQueuedConnection);
    return answer;
}

void SetYesNoPresenter(YesNoHandler presenter)
{
    std::lock_guard lock(handlerMutex);
    YesNoPresenter() = std::move(presenter);
}

void SetYesNoHandler(YesNoHandler handler)
{
    std::lock_guard lock(handlerMutex);
    YesNoHandlerSet() = std::move(handler);
}

void SetMessageBoxPresenter(MessageBoxHandler presenter)
{
    std::lock_guard lock(handlerMutex);
    Presenter() = std::move(presenter);
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(handlerMutex);
    Handler() = std::move(handler);
}
