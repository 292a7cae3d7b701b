#pragma once
// The main window's Journal menu, after Analysis, and the journal's part of
// the status line: every archive read and every opened project file goes to
// the journal without asking (unless the settings turn it off), and the
// status line says "N новых, M уже в журнале" / "N new, M already in the
// journal". A journal that cannot take them says why in a box; the table
// stays as it is.

#include "journal/Journal.h"
#include "link/Records.h"
#include "platform/GridData.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QWidget;
class TJournalWindow;

class TJournalMenu : public QObject {
    Q_OBJECT
public:
    // The menu goes into the bar in front of `before`; the count at the right
    // end of the status bar.
    TJournalMenu(QMenuBar* bar, QAction* before, QStatusBar* status, QWidget* window);

    QMenu* Journal1;
    QAction* JournalWindow1; // "Журнал…" / "Journal…": the journal window
    QAction* JournalSettings1;
    QLabel* JournalCount1;

    void JournalSettings1Click(QObject* Sender);
    // The journal window beside the main one, one at a time: a second click
    // brings the open one forward.
    void JournalWindow1Click(QObject* Sender);
    TJournalWindow* OpenWindow() const;

    // The table an archive read has just left, and a project file just opened.
    void AddRead(const GridData& archive, const MaterialNameTable& names);
    void AddProject(const GridData& table, const QString& fileName);

    // Titles in the current language; the main window's language switch calls it.
    void ApplyLanguage();

signals:
    // Measurements of the journal window for the main window's archive table.
    void ArchiveTableChosen(const GridData& table);

private:
    void Add(const Measurements& measurements, const JournalProvenance& source);

    QWidget* window_;
    std::optional<ImportCount> last_;
    QPointer<TJournalWindow> journalWindow_;
};
