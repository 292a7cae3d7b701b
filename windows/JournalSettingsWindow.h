#pragma once
// The journal's settings ("Журнал" → "Настройки журнала…" / "Journal" →
// "Journal settings…"): where the journal lives (an SQLite file or a
// laboratory's PostgreSQL URI) and whether every read and opened project
// file is added to it. Kept in Qt's settings (XDG); never a password. A
// PostgreSQL address is tried first (in a thread of its own, never longer
// than the connection's timeout, and abandoned at will): what was found, or
// why it will not do, is said before the address is kept.

#include "journal/JournalProbe.h"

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
    // "Проверить" / "Try": the address tried, not kept; "Прервать" / "Stop"
    // while a try runs, which abandons it.
    QPushButton* Try1;
    // What a try found: "PostgreSQL 15, журнал версии 5, права: чтение и добавление".
    QLabel* Found1;
    QPushButton* Ok1;

    // A try under way.
    bool Trying() const { return trying_ > 0; }
    // The last try's result, once it has come.
    const JournalProbe& LastProbe() const { return probe_; }

    // Keeps the settings when the place is one the journal can be at;
    // otherwise says why and stays open. A PostgreSQL address not tried yet
    // is tried first and stays unkept until OK again.
    void accept() override;
    void reject() override;
    void Try1Click();

signals:
    // A try ended (not one abandoned).
    void Tried();

private:
    void Browse1Click();
    void ShowProblem(const QString& problem);
    // Starts a try of the address; false (with the problem shown) where it is none.
    bool StartTry(const QString& text);
    void TryEnded(const JournalProbe& probe, const JournalLocation& location, const QString& text);
    void StopTry();

    int trying_ = 0; // the try under way, by its number; 0 none
    int tries_ = 0;  // tries started, so an abandoned one's result is left aside
    QString tried_;  // the address last tried with success
    JournalProbe probe_;

    PlatformServices& services_;
};
