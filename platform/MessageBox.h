#pragma once
// Message boxes with no owner window and one OK button. Callable from any
// thread: the box is shown on the UI thread and the caller waits until the
// user closes it. What shows a box is set by the program: the application
// object puts up a real window (platform/MessageBoxWindow.h); a program
// without one gets the text on standard error.

#include <QString>

#include <functional>

enum class MessageIcon { Error, Information };

void MessageBox(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Error);

// Shows one box on the calling thread and returns when it is closed.
using MessageBoxHandler = std::function<void(const QString& text, const QString& caption, MessageIcon icon)>;

// The program's own way of showing a box, run on the UI thread.
void SetMessageBoxPresenter(MessageBoxHandler presenter);

// Tests replace the box; the handler runs on the calling thread and must return
// at once. An empty handler restores the presenter.
void SetMessageBoxHandler(MessageBoxHandler handler);

// A question with Yes and No (No the default), on the UI thread: true for Yes.
// Without a presenter (no application object) nobody can answer: false.
bool AskYesNo(const QString& text, const QString& caption);

using YesNoHandler = std::function<bool(const QString& text, const QString& caption)>;
void SetYesNoPresenter(YesNoHandler presenter);
// Tests answer instead; an empty handler restores the presenter.
void SetYesNoHandler(YesNoHandler handler);
