#pragma once
// The main window: the archive table, the menus, the two command buttons and
// the clock button. It lives from start to end; every command starts here.

#include "link/MeterPort.h"
#include "platform/QtTranslations.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

struct Archive;
class GridData;
class JournalChanges;
class PlatformServices;
class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;
class TAnalysisMenu;
class TArchiveStatusLine;
class TJournalMenu;
class TFileDialog;
class THelpWindow;
class TStringGrid;

// The pictures of the menu items and buttons, by index.
class TImageList : public QObject {
public:
    using QObject::QObject;
    void Add(const QIcon& icon) { icons_.append(icon); }
    int Count() const { return static_cast<int>(icons_.size()); }
    QIcon Icon(int index) const { return icons_.value(index); }

private:
    QList<QIcon> icons_;
};

// TForm1 — the main window: the archive table, its menus and commands; it
// lives from start to end.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // What the windows ask of the desktop (boxes, questions, file dialogs,
    // the help's and the About window's links, how the meter's exchanges
    // pause): the application object's, or a test's.
    explicit TForm1(PlatformServices& services, QWidget* parent = nullptr);
    ~TForm1() override;

    QPushButton* Button1;
    QPushButton* Button2;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Save1;
    QAction* N9;
    QAction* Print1;
    QAction* N8;
    QAction* Exit1;
    QMenu* Edit1;
    QAction* Copy1;
    QAction* Copy2;
    QMenu* Language1;
    QAction* Lang0;
    QAction* Lang1;
    QMenu* Help1;
    QAction* Contents1;
    QAction* About1;
    TStringGrid* StringGrid1;
    TFileDialog* SaveDialog1;
    QAction* Copy3;
    QAction* N1;
    TFileDialog* SaveDialog2;
    TFileDialog* OpenDialog1;
    QAction* N2;
    QObject* ActionList1;
    QAction* Action1;
    TImageList* ImageList1;
    QToolButton* SpeedButton1;
    // "Сохранить в CSV" / "Save as CSV", right after "Save to Excel", and its dialog.
    QAction* SaveCsv1;
    TFileDialog* SaveDialog3;

    // The Analysis menu (statistics, chart) and the status line under the table.
    TAnalysisMenu* AnalysisMenu1 = nullptr;
    TArchiveStatusLine* StatusLine1 = nullptr;
    TJournalMenu* JournalMenu1 = nullptr;
    // The program's notifier of the journal's changes: the additions of reads
    // and opened projects and the journal window announce on it; the journal
    // window and the status line's count follow it.
    JournalChanges* JournalChanges1 = nullptr;

    // The program's arguments after its name; the start-up open joins them.
    QStringList CommandLine;

    void Lang0Click(QObject* Sender);
    void Lang1Click(QObject* Sender);
    void About1Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void FormCreate(QObject* Sender);
    void Button2Click(QObject* Sender);
    void StringGrid1MouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void StringGrid1DrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect);
    void Save1Click(QObject* Sender);
    void Print1Click(QObject* Sender);
    void SaveDialog1SelectionChange(QObject* Sender);
    void Exit1Click(QObject* Sender);
    void Copy1Click(QObject* Sender);
    void Copy2Click(QObject* Sender);
    void ACopyBlockTableExecute(QObject* Sender);
    void ACopyTableExecute(QObject* Sender);
    void StringGrid1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void SaveDialog1TypeChange(QObject* Sender);
    void Copy3Click(QObject* Sender);
    void Contents1Click(QObject* Sender);
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void N1Click(QObject* Sender);
    void Action1Execute(QObject* Sender);
    void SpeedButton1Click(QObject* Sender);
    void SaveCsv1Click(QObject* Sender);

    // Sets Lang and re-titles the window in that language.
    void ApplyLanguage(int k);

    // The meter, lent to the windows this one opens: one exchange at a time.
    MeterPort& Meter() { return meterPort_; }
    PlatformServices& Services() { return services_; }
    // The help window F1 opened, while it is open.
    THelpWindow* HelpWindow() const;

    // An archive read from the meter and not saved to a project since.
    bool ArchiveUnsaved() const { return archiveUnsaved_; }

    // The typed archive of the last read or opened file, which the table
    // shows (its rows tagged with their measurements' indexes): what the
    // journal, the statistics, the chart and the status line take.
    const Archive& ShownArchive() const { return *archive_; }
    // A table and its typed archive into the window as an opened file comes,
    // without the unsaved-work question: no project named.
    void ShowArchiveTable(const GridData& table, const Archive& archive);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateComponents();
    void CreateMenu();
    void SetShortcuts();
    void SetUpArchiveTable();
    void SetUpDialogs();
    void ConnectHandlers();
    void CreateAnalysis();
    QAction* AddMenuItem(QMenu* menu, const char* name, int picture);
    void OpenHelp();
    // Loads a project file into the table as "Open Project" does once a
    // file is chosen: the window's caption names it, a damaged one is reported.
    void OpenProject(const QString& fileName);
    // The caption: the program's title, then the open project's file name.
    void ShowProjectName(const QString& fileName);
    QString Caption() const;
    // "Create Project": the dialog (proposing the open project), the check,
    // the save; true once the table is in the file.
    bool SaveProjectAs();
    // Before the table is replaced or the program ends: true when nothing
    // unsaved would be lost, or the user has saved it or let it go.
    bool MayReplaceArchive();
    // Measurements the journal window sends, into the table as an opened
    // file comes: after the unsaved-work question, no project named.
    void OpenJournalTable(const GridData& table, const Archive& archive);
    // A table just read or opened: no selection, no sort shown, the material
    // column as wide as its longest name.
    void StartNewTable();

    PlatformServices& services_;
    QString projectFileName_;
    bool archiveUnsaved_ = false;
    // Shared with the journal's additions under way; replaced, never changed.
    std::shared_ptr<const Archive> archive_;
    MeterPort meterPort_;
    QPointer<THelpWindow> help_;
    QtTranslations qtTranslations_;
};
