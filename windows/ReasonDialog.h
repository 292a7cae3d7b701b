#pragma once
// The small dialog that asks why, before a change the journal's history
// keeps with its reason (a withdrawal, a putting back): OK stays disabled
// while the reason is empty (spaces alone are none).

#include <QString>

#include <optional>

class QWidget;

// The reason typed, or nothing when the user cancelled.
std::optional<QString> AskReason(QWidget* parent, const QString& title, const QString& question);
