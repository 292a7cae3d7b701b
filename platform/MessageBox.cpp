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
    if (QThread::currentThread() == app->thread())
        presenter(text, caption, icon);
    else
        QMetaObject::invokeMethod(
            app, [&] { presenter(text, caption, icon); }, Qt::BlockingQueuedConnection);
}

namespace {

QuestionHandler& QuestionHandlerSet()
{
    static QuestionHandler handler;
    return handler;
}
QuestionHandler& QuestionPresenter()
{
    static QuestionHandler presenter;
    return presenter;
}

QuestionHandler CurrentQuestion(QuestionHandler& which)
{
    std::lock_guard lock(handlerMutex);
    return which;
}

} // namespace

bool AskQuestion(const QString& text, const QString& caption)
{
    if (const QuestionHandler handler = CurrentQuestion(QuestionHandlerSet()))
        return handler(text, caption);
    const QuestionHandler presenter = CurrentQuestion(QuestionPresenter());
    QCoreApplication* app = QCoreApplication::instance();
    if (!presenter || !app)
        return false;
    if (QThread::currentThread() == app->thread())
        return presenter(text, caption);
    bool answer = false;
    QMetaObject::invokeMethod(
        app, [&] { answer = presenter(text, caption); }, Qt::BlockingQueuedConnection);
    return answer;
}

void SetQuestionPresenter(QuestionHandler presenter)
{
    std::lock_guard lock(handlerMutex);
    QuestionPresenter() = std::move(presenter);
}

void SetQuestionHandler(QuestionHandler handler)
{
    std::lock_guard lock(handlerMutex);
    QuestionHandlerSet() = std::move(handler);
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
