#pragma once
// A small window that asks why, for a change a person must account for and
// the journal's history keeps with its reason (excluding a measurement from a
// sample's figures, including it again, a withdrawal, a putting back): the
// question, a line for the reason, and the button that makes the change,
// which stays disabled while the reason is blank (spaces alone are none).

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TReasonDialog : public QDialog {
    Q_OBJECT
public:
    // `action` is the button's text ("Исключить" / "Exclude").
    TReasonDialog(const QString& title, const QString& question, const QString& action, QWidget* parent = nullptr);

    QLabel* QuestionLabel;
    QLineEdit* ReasonEdit;
    QPushButton* ActionButton;

    QString Reason() const;
    // Not without a reason, whatever asks.
    void accept() override;
};

// The reason typed, or nothing when the user cancelled; the button says "ОК" / "OK".
std::optional<QString> AskReason(QWidget* parent, const QString& title, const QString& question);
