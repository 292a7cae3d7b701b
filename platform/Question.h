#pragma once
// Questions with a choice of buttons, asked before something would be lost
// (a file replaced, unsaved work thrown away). The window is application-modal
// with no owner, as the program's message boxes are. Tests replace what is
// asked and give the answer themselves.

#include <QString>
#include <QStringList>

#include <functional>

// The index of the chosen button in buttons. The first is the default; the
// last is what Escape or closing the box gives, so a question asked where no
// window can be shown answers with it.
int AskQuestion(const QString& text, const QString& caption, const QStringList& buttons);

using QuestionHandler = std::function<int(const QString& text, const QString& caption, const QStringList& buttons)>;
// An empty handler restores the real window.
void SetQuestionHandler(QuestionHandler handler);

// "The file exists: replace it?", Yes / No in the interface's language; true
// when the user said yes or the file does not exist.
bool ConfirmReplaceFile(const QString& path);
