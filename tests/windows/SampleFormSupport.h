#pragma once
// A sample of the journal window's selection made as a person makes it: the
// form opened by "Образец…" / "Sample…", its required fields filled (the
// material as offered), saved.

#include "windows/JournalWindow.h"
#include "windows/SampleWindow.h"

#include <QDateEdit>
#include <QLineEdit>

// The number of its members; -1 where the form did not store it (its
// problem label says why).
inline int SampleOfSelection(TJournalWindow& window, const QString& name, const QString& material = {})
{
    TSampleWindow* form = window.SampleClick();
    if (!form)
        return -1;
    form->NameEdit->setText(name);
    // The name itself is an ID no other sample of a test has.
    form->SampleIdEdit->setText(QStringLiteral("ID ") + name);
    if (!material.isEmpty() || form->MaterialEdit->text().isEmpty())
        form->MaterialEdit->setText(material.isEmpty() ? QStringLiteral("Кирпич") : material);
    form->OperatorEdit->setText(QStringLiteral("Иванов И. И."));
    form->ReceivedEdit->setDate(QDate(2024, 2, 28)); // before SampleArchive's first day
    form->accept();
    if (form->isVisible() && form->result() != QDialog::Accepted)
        return -1;
    return form->SavedMembers();
}
