#pragma once
// The journal's settings ("Журнал" → "Настройки журнала…" / "Journal" →
// "Journal settings…"): where the journal lives (an SQLite file or a
// laboratory's PostgreSQL URI) and whether every read and opened project
// file is added to it. Kept in Qt's settings (XDG); never a password.

#include <QDialog>

class PlatformServices;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TJournalSettingsWindow : public QDialog {
    Q_OBJECT
public:
    // The file dialog of "Browse" is services'.
    explicit TJournalSettingsWindow(PlatformServices& services, QWidget* parent = nullptr);

    QLineEdit* Place1;
    QPushButton* Browse1;
    QCheckBox* Adding1;
    QLabel* Hint1;
    QLabel* Problem1;

    // Keeps the settings when the place is one the journal can be at;
    // otherwise says why and stays open.
    void accept() override;

private:
    void Browse1Click();
    void ShowProblem(const QString& problem);

    PlatformServices& services_;
};
