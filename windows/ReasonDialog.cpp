/*
 * Builds the reason dialog: a wrapped question, a labelled line edit and a button box whose accept
 * button carries the caller's action text and is enabled only while the trimmed text is non-empty.
 * AskReason runs it modally with an OK button and returns the trimmed reason, or nothing when the
 * dialog is not accepted. accept() refuses a blank reason as well, so the rule holds even where
 * acceptance does not come through the disabled button.
 */
#include "windows/ReasonDialog.h"

#include "texts/Language.h"
#include "windows/HelpWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const TextPair ReasonLabel = {QStringLiteral("Причина:"), QStringLiteral("Reason:")};
const TextPair Ok = {QStringLiteral("ОК"), QStringLiteral("OK")};
const TextPair Cancel = {QStringLiteral("Отмена"), QStringLiteral("Cancel")};
} // namespace

TReasonDialog::TReasonDialog(const QString& title, const QString& question, const QString& action, QWidget* parent)
    : QDialog(parent)
{
    GiveHelpPage(this, QStringLiteral("history.html"));
    setObjectName(QStringLiteral("ReasonDialog"));
    setWindowTitle(title);
    QuestionLabel = new QLabel(question, this);
    QuestionLabel->setWordWrap(true);
    ReasonEdit = new QLineEdit(this);
    ReasonEdit->setObjectName(QStringLiteral("ReasonEdit"));
    // Wide enough for about fifty average characters, so a sentence-long reason fits without
    // scrolling.
    ReasonEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    auto* reasonLabel = new QLabel(Tr(ReasonLabel), this);
    // Pairs the label with the edit it names.
    reasonLabel->setBuddy(ReasonEdit);
    auto* buttons = new QDialogButtonBox(this);
    ActionButton = buttons->addButton(action, QDialogButtonBox::AcceptRole);
    ActionButton->setObjectName(QStringLiteral("ActionButton"));
    buttons->addButton(Tr(Cancel), QDialogButtonBox::RejectRole);
    // Starts disabled because the edit starts empty; only the textChanged handler below enables
    // it.
    ActionButton->setEnabled(false);
    connect(ReasonEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { ActionButton->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(QuestionLabel);
    layout->addWidget(reasonLabel);
    layout->addWidget(ReasonEdit);
    layout->addWidget(buttons);
}

QString TReasonDialog::Reason() const
{
    // Trimmed, so "  x  " gives "x" and a line of spaces gives an empty reason.
    return ReasonEdit->text().trimmed();
}

void TReasonDialog::accept()
{
    // Checked here as well as by the disabled button, so a call to accept() from code cannot close
    // the dialog with a blank reason.
    if (!Reason().isEmpty())
        QDialog::accept();
}

std::optional<QString> AskReason(QWidget* parent, const QString& title, const QString& question)
{
    TReasonDialog dialog(title, question, Tr(Ok), parent);
    // Anything but Accepted, whether Cancel or closing the window, gives no reason.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Reason();
}
