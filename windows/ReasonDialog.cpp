#include "windows/ReasonDialog.h"

#include "texts/Language.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const TextPair Ok = {QStringLiteral("ОК"), QStringLiteral("OK")};
const TextPair Cancel = {QStringLiteral("Отмена"), QStringLiteral("Cancel")};
} // namespace

std::optional<QString> AskReason(QWidget* parent, const QString& title, const QString& question)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ReasonDialog"));
    dialog.setWindowTitle(title);
    auto* label = new QLabel(question, &dialog);
    label->setWordWrap(true);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("ReasonEdit"));
    edit->setMinimumWidth(dialog.fontMetrics().averageCharWidth() * 50);
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(Tr(Ok));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr(Cancel));
    ok->setEnabled(false);
    QObject::connect(edit, &QLineEdit::textChanged, ok,
                     [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || edit->text().trimmed().isEmpty())
        return std::nullopt;
    return edit->text().trimmed();
}
