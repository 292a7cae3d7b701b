/*
 * Holds the desktop services as pairs of function objects, a test handler and a presenter or
 * opener, together with the remembered folders, the version source and the wait, all behind
 * mutex_. Each call copies what it needs under the lock and calls it unlocked, so a box left open
 * or a long pause never blocks a setter on another thread. A handler wins over its presenter.
 * Without either, or without an application object, a box goes to standard error and a question
 * gets its fallback answer. Presenters run on the UI thread through OnUiThread, and the caller
 * blocks until they return.
 */
#include "platform/PlatformServices.h"

#include "texts/Language.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

namespace {

const TextPair kReplaceText{QStringLiteral("Файл \"%1\" уже существует.\nЗаменить его?"),
                            QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?")};
const TextPair kReplaceCaption{QStringLiteral("Подтверждение"), QStringLiteral("Confirm")};
const TextPair kYes{QStringLiteral("Да"), QStringLiteral("Yes")};
const TextPair kNo{QStringLiteral("Нет"), QStringLiteral("No")};

void PrintBox(const QString& text, const QString& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

// A window of the desktop's opens on the UI thread; a worker waits for it.
template <class Show>
void OnUiThread(QCoreApplication& app, Show show)
{
    // Qt's blocking queued call deadlocks when it is made from the thread that receives it, so the
    // UI thread calls show directly. A worker blocks until the UI thread has run show, which keeps
    // the lambdas' reference captures alive.
    if (QThread::currentThread() == app.thread())
        show();
    else
        QMetaObject::invokeMethod(&app, show, Qt::BlockingQueuedConnection);
}

} // namespace

void PlatformServices::MessageBox(const QString& text, const QString& caption, MessageIcon icon)
{
    MessageBoxHandler handler;
    MessageBoxHandler presenter;
    {
        std::lock_guard lock(mutex_);
        handler = boxHandler_;
        presenter = boxPresenter_;
    }
    if (handler) {
        handler(text, caption, icon);
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!presenter || !app) {
        PrintBox(text, caption);
        return;
    }
    OnUiThread(*app, [&] { presenter(text, caption, icon); });
}

bool PlatformServices::AskYesNo(const QString& text, const QString& caption)
{
    YesNoHandler handler;
    YesNoHandler presenter;
    {
        std::lock_guard lock(mutex_);
        handler = yesNoHandler_;
        presenter = yesNoPresenter_;
    }
    if (handler)
        return handler(text, caption);
    QCoreApplication* app = QCoreApplication::instance();
    if (!presenter || !app)
        return false;
    bool answer = false;
    OnUiThread(*app, [&] { answer = presenter(text, caption); });
    return answer;
}

int PlatformServices::AskQuestion(const QString& text, const QString& caption, const QStringList& buttons)
{
    QuestionHandler handler;
    QuestionHandler presenter;
    {
        std::lock_guard lock(mutex_);
        handler = questionHandler_;
        presenter = questionPresenter_;
    }
    if (handler)
        return handler(text, caption, buttons);
    QCoreApplication* app = QCoreApplication::instance();
    if (!presenter || !app)
        return static_cast<int>(buttons.size()) - 1;
    int answer = static_cast<int>(buttons.size()) - 1;
    OnUiThread(*app, [&] { answer = presenter(text, caption, buttons); });
    return answer;
}

bool PlatformServices::ConfirmReplaceFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    // Only index 0, Yes, counts as replace. No, Escape, closing the box and the no-presenter
    // answer 1 all keep the file. The text names the file without its folder.
    return AskQuestion(Tr(kReplaceText).arg(info.fileName()), Tr(kReplaceCaption), {Tr(kYes), Tr(kNo)}) == 0;
}

bool PlatformServices::ShellOpen(const QUrl& url)
{
    ShellOpenHandler open;
    {
        std::lock_guard lock(mutex_);
        // A test handler takes precedence over the desktop opener; with neither, the call returns
        // false.
        open = shellHandler_ ? shellHandler_ : shellOpener_;
    }
    return open && open(url);
}

VersionBlockSource PlatformServices::VersionBlock() const
{
    std::lock_guard lock(mutex_);
    return versionBlock_;
}

void PlatformServices::Pause(int milliseconds) const
{
    WaitHandler wait;
    {
        std::lock_guard lock(mutex_);
        wait = wait_;
    }
    // Runs the copied wait outside the lock, so a long pause leaves the setters free.
    Wait(wait, milliseconds);
}

// The returned function reads wait_ afresh on each call through Pause, so a wait set later also
// governs the waits already handed to a port.
WaitHandler PlatformServices::ExchangeWait()
{
    // The services outlive the windows and the exchanges they start: the
    // application object (or the test) owns them.
    return [this](int milliseconds) { Pause(milliseconds); };
}

FileDialogHandler PlatformServices::FileDialogShow() const
{
    std::lock_guard lock(mutex_);
    return fileDialogHandler_;
}

QString PlatformServices::LastFolder(const QString& kind) const
{
    std::lock_guard lock(mutex_);
    // An unknown kind gives an empty string, and a later RememberFolder for the same kind
    // overwrites the earlier folder.
    return lastFolders_.value(kind);
}

void PlatformServices::RememberFolder(const QString& kind, const QString& folder)
{
    std::lock_guard lock(mutex_);
    lastFolders_.insert(kind, folder);
}

void PlatformServices::SetMessageBoxPresenter(MessageBoxHandler presenter)
{
    std::lock_guard lock(mutex_);
    boxPresenter_ = std::move(presenter);
}

void PlatformServices::SetYesNoPresenter(YesNoHandler presenter)
{
    std::lock_guard lock(mutex_);
    yesNoPresenter_ = std::move(presenter);
}

void PlatformServices::SetQuestionPresenter(QuestionHandler presenter)
{
    std::lock_guard lock(mutex_);
    questionPresenter_ = std::move(presenter);
}

void PlatformServices::SetShellOpener(ShellOpenHandler opener)
{
    std::lock_guard lock(mutex_);
    shellOpener_ = std::move(opener);
}

void PlatformServices::SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(mutex_);
    boxHandler_ = std::move(handler);
}

void PlatformServices::SetYesNoHandler(YesNoHandler handler)
{
    std::lock_guard lock(mutex_);
    yesNoHandler_ = std::move(handler);
}

void PlatformServices::SetQuestionHandler(QuestionHandler handler)
{
    std::lock_guard lock(mutex_);
    questionHandler_ = std::move(handler);
}

void PlatformServices::SetFileDialogHandler(FileDialogHandler handler)
{
    std::lock_guard lock(mutex_);
    fileDialogHandler_ = std::move(handler);
}

void PlatformServices::SetShellOpenHandler(ShellOpenHandler handler)
{
    std::lock_guard lock(mutex_);
    shellHandler_ = std::move(handler);
}

void PlatformServices::SetVersionBlockSource(VersionBlockSource source)
{
    std::lock_guard lock(mutex_);
    versionBlock_ = std::move(source);
}

void PlatformServices::SetWaitHandler(WaitHandler handler)
{
    std::lock_guard lock(mutex_);
    wait_ = std::move(handler);
}
