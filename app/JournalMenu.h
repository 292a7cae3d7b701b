#pragma once
// The main window's Journal menu, after Analysis, and the journal's part of
// the status line: every archive read and every opened project file goes to
// the journal without asking (unless the settings turn it off), in a worker
// thread in the order they came, and the status line says "N новых, M уже в
// журнале" / "N new, M already in the journal" when it is done. A journal
// that cannot take them says why in a box; one whose file cannot be a journal
// (damaged, no SQLite database, newer, read-only) offers a new journal beside
// it, chosen in the settings from then on. The table stays as it is. The
// journal window it opens and the status line's count follow the journal's
// notifier, on which the additions are announced.
//
// An addition whose server cannot be reached waits in the queue of
// additions (journal/JournalQueue.h): a box says so in the interface's
// words, and the status line says how many measurements wait ("120
// измерений ждут отправки в журнал" / "120 measurements waiting for the
// journal") until they are sent: at the start, before the next addition into
// that journal, and by "Отправить ожидающие" / "Send waiting measurements".

#include "app/JournalImports.h"
#include "journal/Journal.h"
#include "journal/JournalChanges.h"
#include "platform/GridData.h"
#include "tables/Archive.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class PlatformServices;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QWidget;
class TJournalWindow;
class TLaboratoryWindow;

class TJournalMenu : public QObject {
    Q_OBJECT
public:
    // The menu goes into the bar in front of `before`; the count at the right
    // end of the status bar. `changes` is the program's notifier of the
    // journal's changes, handed on to the additions and the journal window.
    // Its windows, boxes and questions are services'.
    TJournalMenu(PlatformServices& services, QMenuBar* bar, QAction* before, QStatusBar* status,
                 JournalChanges* changes, QWidget* window);
    // The journal window goes with the main window.
    ~TJournalMenu() override;

    QMenu* Journal1;
    QAction* JournalWindow1; // "Журнал…" / "Journal…": the journal window
    QAction* JournalSettings1;
    QAction* Laboratory1; // "Лаборатория…" / "Laboratory…": the laboratory window
    // "Проверить" / "Verify": the journal checked against its history.
    QAction* JournalVerify1;
    // "Отправить ожидающие" / "Send waiting measurements": the queue sent,
    // each addition to its journal; enabled while measurements wait.
    QAction* JournalSend1;
    QLabel* JournalCount1;

    void JournalSettings1Click(QObject* Sender);
    // The laboratory window on the chosen journal (a journal that cannot be
    // opened says why in a box); shown, not waited for.
    TLaboratoryWindow* Laboratory1Click(QObject* Sender);
    // The journal of the settings checked against its history, the summary in a box.
    void JournalVerify1Click(QObject* Sender);
    // The waiting additions sent in the worker thread; a journal that still
    // cannot be reached, or refuses, says why in a box when done.
    void JournalSend1Click(QObject* Sender);
    // Sendings asked for (the start's too) and not yet done.
    int SendsPending() const { return imports_->SendsPending(); }
    // The measurements waiting in the queue, as the status line counts them.
    long long Waiting() const { return waiting_; }
    // The journal window beside the main one, one at a time: a second click
    // brings the open one forward. A window of its own that may go behind the
    // main one; it closes with the main window (CloseWindow).
    void JournalWindow1Click(QObject* Sender);
    TJournalWindow* OpenWindow() const;
    void CloseWindow();

    // The typed archive of a read or of a file just opened, with its
    // provenance (read at and the meter's version text, or the file).
    void Add(std::shared_ptr<const Archive> archive);

    // Titles in the current language; the main window's language switch calls it.
    void ApplyLanguage();

    // Waits for the additions under way (the window is closing).
    void FinishAdding();
    // Additions asked for and not yet done.
    int AddsPending() const { return imports_->Pending(); }

signals:
    // Measurements of the journal window for the main window's archive table.
    void ArchiveTableChosen(const GridData& table, const Archive& archive);

private:
    void Queue(std::shared_ptr<const Archive> archive);
    // An addition is done: taken (the count came with the notifier's Added
    // just before) or refused, said in a box or a question.
    void AdditionDone(const JournalImportOutcome& outcome);
    void SendDone(const JournalSendDone& done);
    // The queue counted again (another program may have changed it).
    void CountWaiting();
    void ShowCount();
    // The question for a journal file that cannot be one (error) at place
    // (the settings' text): true when a new journal beside it was taken,
    // kept in the settings from then on. Where none can be offered (another
    // journal named by TLM_JOURNAL, a server) the error is said in a box.
    bool NewJournalBeside(const QString& error, const QString& place);

    PlatformServices& services_;
    QWidget* window_;
    QPointer<JournalChanges> changes_;
    JournalImports* imports_;
    std::optional<ImportCount> last_;
    long long waiting_ = 0;
    QPointer<TJournalWindow> journalWindow_;
};
