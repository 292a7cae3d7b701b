#pragma once
// What the program's windows ask of the desktop, kept by one object that the
// application object owns (with the desktop's own windows in it) and the
// program's main hands to its windows; a test makes its own and puts its
// handlers in. Message boxes and questions (application-modal with no owner,
// callable from any thread: the box is shown on the UI thread and the caller
// waits until the user closes it), how the file dialogs show and the folder
// each kind of file was last used in during the run, opening documents and
// addresses with the desktop's handlers, the program's version block, and
// how the exchanges of the windows' meter port pause.

#include "platform/VersionBlock.h"
#include "platform/Wait.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <mutex>

class TFileDialog;

enum class MessageIcon { Error, Information };

// Shows one box and returns when it is closed.
using MessageBoxHandler = std::function<void(const QString& text, const QString& caption, MessageIcon icon)>;
using YesNoHandler = std::function<bool(const QString& text, const QString& caption)>;
using QuestionHandler = std::function<int(const QString& text, const QString& caption, const QStringList& buttons)>;
// Stands for a file dialog's show: may change FileName and FilterIndex and
// returns whether the user "chose" a file.
using FileDialogHandler = std::function<bool(TFileDialog& dialog)>;
using ShellOpenHandler = std::function<bool(const QUrl& url)>;

class PlatformServices {
public:
    PlatformServices() = default;
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // A box with one OK button. Without a presenter (no application object)
    // the text goes to standard error.
    void MessageBox(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Error);
    // A question with Yes and No (No the default): true for Yes. Without a
    // presenter nobody can answer: false.
    bool AskYesNo(const QString& text, const QString& caption);
    // Questions with a choice of buttons, asked before something would be
    // lost. The index of the chosen button; the first is the default, the last
    // what Escape or closing the box gives, so a question asked where no
    // window can be shown answers with it.
    int AskQuestion(const QString& text, const QString& caption, const QStringList& buttons);
    // "The file exists: replace it?", Yes / No in the interface's language;
    // true when the user said yes or the file does not exist.
    bool ConfirmReplaceFile(const QString& path);
    // A document or address opened with the desktop's handler; false without one.
    bool ShellOpen(const QUrl& url);
    // Where the program's version block comes from: empty for the built-in one.
    VersionBlockSource VersionBlock() const;
    // An exchange's pause, and the wait a window's meter port is given.
    void Pause(int milliseconds) const;
    WaitHandler ExchangeWait();
    // What a file dialog's show is replaced by; empty: the real dialog.
    FileDialogHandler FileDialogShow() const;
    // The folder a dialog of that kind of file last chose in this run; nothing
    // of it outlives the run, as the program keeps no settings.
    QString LastFolder(const QString& kind) const;
    void RememberFolder(const QString& kind, const QString& folder);

    // The desktop's own: boxes and questions run on the UI thread, the opener
    // where it is called (platform/MessageBoxWindow.h puts the windows in).
    void SetMessageBoxPresenter(MessageBoxHandler presenter);
    void SetYesNoPresenter(YesNoHandler presenter);
    void SetQuestionPresenter(QuestionHandler presenter);
    void SetShellOpener(ShellOpenHandler opener);

    // Tests: each handler runs on the calling thread, in place of the
    // presenter, and must return at once; an empty one gives the presenter
    // back. An empty wait sleeps; an empty version source is the built-in block.
    void SetMessageBoxHandler(MessageBoxHandler handler);
    void SetYesNoHandler(YesNoHandler handler);
    void SetQuestionHandler(QuestionHandler handler);
    void SetFileDialogHandler(FileDialogHandler handler);
    void SetShellOpenHandler(ShellOpenHandler handler);
    void SetVersionBlockSource(VersionBlockSource source);
    void SetWaitHandler(WaitHandler handler);

private:
    // Boxes come from worker threads while a test sets its handlers.
    mutable std::mutex mutex_;
    MessageBoxHandler boxHandler_;
    MessageBoxHandler boxPresenter_;
    YesNoHandler yesNoHandler_;
    YesNoHandler yesNoPresenter_;
    QuestionHandler questionHandler_;
    QuestionHandler questionPresenter_;
    FileDialogHandler fileDialogHandler_;
    QHash<QString, QString> lastFolders_;
    ShellOpenHandler shellHandler_;
    ShellOpenHandler shellOpener_;
    VersionBlockSource versionBlock_;
    WaitHandler wait_;
};
