/*
 * Asks a question through a replaceable handler, falling back to a modal message box. Where only a
 * core application runs, it answers with the last button without showing anything. The
 * file-replace confirmation is built on top of it.
 */
#include "platform/Question.h"

#include "texts/Language.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace {

QuestionHandler& Handler()
{
    // A function-local static, so the same handler is shared by AskQuestion and SetQuestionHandler
    // and exists before either is first called.
    static QuestionHandler handler;
    return handler;
}

const TextPair kReplaceText{QStringLiteral("Файл \"%1\" уже существует.\nЗаменить его?"),
                            QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?")};
const TextPair kReplaceCaption{QStringLiteral("Подтверждение"), QStringLiteral("Confirm")};
const TextPair kYes{QStringLiteral("Да"), QStringLiteral("Yes")};
const TextPair kNo{QStringLiteral("Нет"), QStringLiteral("No")};

int ShowQuestionWindow(const QString& text, const QString& caption, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, caption, text);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAttribute(Qt::WA_QuitOnClose, false);
    std::vector<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // The last button gets RejectRole so that Escape and the close button map to it. Every
        // other button accepts.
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
    // Reached when no added button was clicked. With the buttons {Yes, No} this answer is 1.
    return static_cast<int>(added.size()) - 1;
}

} // namespace

int AskQuestion(const QString& text, const QString& caption, const QStringList& buttons)
{
    if (Handler())
        return Handler()(text, caption, buttons);
    // A core-only application cannot show a widget, so the answer is the last index; an empty list
    // gives -1.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return static_cast<int>(buttons.size()) - 1;
    return ShowQuestionWindow(text, caption, buttons);
}

void SetQuestionHandler(QuestionHandler handler)
{
    Handler() = std::move(handler);
}

bool ConfirmReplaceFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    // Index 0 is Yes, so only that answer confirms.
    return AskQuestion(Tr(kReplaceText).arg(info.fileName()), Tr(kReplaceCaption), {Tr(kYes), Tr(kNo)}) == 0;
}
