#pragma once
// What the register's meters need today, said once at the program's start
// without holding up a read: a verification run out, a last check on a
// reference material failed or longer ago than the laboratory's interval
// (journal/JournalChecks.h). The journal is read in a thread of its own (a
// laboratory's server may be slow to answer) and what it finds shows at the
// status line's right end, "Приборы: 2 предупреждения" / "Meters: 2
// warnings", each warning in its tooltip; a click shows them in a box. A
// journal whose file is not there yet has no register, and is not made for
// this; one that cannot be opened says nothing here (the journal's own menu
// says why when it is used).

#include "journal/JournalChecks.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

class QStatusBar;
class QThread;
class QToolButton;
class QWidget;

class PlatformServices;
class TMeterCheckStatus : public QObject {
    Q_OBJECT
public:
    TMeterCheckStatus(PlatformServices& services, QStatusBar* status, QWidget* window);
    // Waits for the journal's answer, if it is still awaited.
    ~TMeterCheckStatus() override;

    // Hidden until there is something to say.
    QToolButton* MeterChecks1;

    // Reads the warnings of the journal at `place` (the settings' text; empty:
    // the command line's, TLM_JOURNAL or the default) as of `today`, once.
    void Start(const QString& place, const QDate& today);
    const std::vector<CheckWarning>& Warnings() const { return warnings_; }
    // Texts in the current language; the main window's switch calls it.
    void ApplyLanguage();
    // The warnings in a box.
    void ShowWarnings();

signals:
    // The journal has answered (with warnings or none).
    void Read();

private:
    PlatformServices& services_;
    QWidget* window_;
    QThread* thread_ = nullptr;
    std::vector<CheckWarning> warnings_;
};
