#pragma once
// Message boxes with no owner window and one OK button, application-modal.
// Callable from any thread: from a worker the box runs on the UI thread and
// the worker waits until the user closes it.

#include <QString>

#include <functional>

enum class MessageIcon { Error, Information };

void MessageBox(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Error);

// Tests replace the box; the handler runs on the calling thread and must return
// at once. An empty handler restores the real box.
using MessageBoxHandler = std::function<void(const QString& text, const QString& caption, MessageIcon icon)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
