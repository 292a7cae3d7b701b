#pragma once
// "Журнал" / "Journal": every measurement of the journal in a table that
// fetches as it scrolls, filtered by material, days, values and sample as
// the user types; what the selection (or, with none, every row the filter
// finds) can become: statistics, a chart, the clipboard, files, the print
// preview, the main window's archive table, a sample and its protocol. It
// follows the journal's notifier: what changes the journal beside it (an
// addition, another window) shows here once done, and what it changes itself
// is announced there.

#include "journal/Journal.h"
#include "journal/JournalChanges.h"
#include "platform/GridData.h"
#include "tables/Archive.h"
#include "texts/Language.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class JournalModel;
class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStringListModel;
class QTableView;
class QTimer;
class QToolBar;
class TDayEdit;
class PlatformServices;
class TFileDialog;

class TJournalWindow : public QDialog {
    Q_OBJECT
public:
    // The window keeps the journal open while it is shown; `changes` (may be
    // none) is the program's notifier of the journal's changes. Its dialogs,
    // boxes and questions are services'.
    TJournalWindow(PlatformServices& services, std::unique_ptr<Journal> journal, JournalChanges* changes = nullptr,
                   QWidget* parent = nullptr);
    ~TJournalWindow() override;

    // A part of either name of the material, in either case; its list
    // (MaterialListAction, and while typing) offers the journal's materials.
    QLineEdit* MaterialEdit;
    QAction* MaterialListAction;
    QLineEdit* MinEdit;
    QLineEdit* MaxEdit;
    // A part of either name of the material or of the notes.
    QLineEdit* TextEdit;
    // The days from and to, typed or picked; empty, "any", bounds nothing. Their
    // calendars open on the journal's first and last month.
    TDayEdit* FromEdit;
    TDayEdit* ToEdit;
    // "Сбросить фильтры" / "Reset filters".
    QPushButton* ResetButton;
    // "все" / "all", then the journal's samples by name.
    QComboBox* SampleBox;
    QTableView* Table;
    QLabel* CountLabel;
    // What the actions take: the rows selected, or every row found.
    QLabel* SelectionLabel;
    QPushButton* SampleButton;
    // "Удалить" / "Remove" (Delete in the table) the selected rows, after a
    // question; "Отменить удаление" / "Undo removal" (Ctrl+Z) while the
    // window is open.
    QPushButton* RemoveButton;
    QPushButton* UndoButton;
    QAction* RemoveAction;
    QAction* UndoAction;
    QToolBar* Actions;
    QAction* StatisticsAction;
    QAction* ChartAction;
    QAction* CopyAction; // Ctrl+C
    QMenu* ExportMenu;
    QAction* ExportXlsxAction;
    QAction* ExportCsvAction;
    QAction* ExportProjectAction;
    QAction* PrintAction;
    QAction* OpenAsArchiveAction;
    QAction* ProtocolAction;
    TFileDialog* XlsxDialog;
    TFileDialog* CsvDialog;
    TFileDialog* ProjectDialog;
    TFileDialog* ProtocolDialog;

    JournalModel& Model() { return *model_; }
    // The filter of the edits, applied to the table at once (typing applies
    // it after a short pause).
    void ApplyFilter();
    JournalFilter FilterOfEdits() const;
    // Every text in the current language; the main window's switch calls it.
    void ApplyLanguage();
    // A sample of the selected rows under `name`; the number of its members.
    int SampleOfSelection(const QString& name);

    // The measurements the actions take: the selected rows in the table's
    // order, or, with none selected, every one the filter finds.
    std::vector<JournalEntry> ChosenEntries() const;
    // Those measurements as an archive table (its rows tagged).
    GridData ChosenTable() const;

    void StatisticsClick();
    void ChartClick();
    void CopyClick();
    void ExportXlsxClick();
    void ExportCsvClick();
    void ExportProjectClick();
    void PrintClick();
    void OpenAsArchiveClick();
    // The protocol of the sample chosen in the filter, else of one asked for.
    void ProtocolClick();
    void SampleClick();
    void RemoveClick();
    void UndoClick();

signals:
    // "В таблицу архива" / "To the archive table": the chosen measurements
    // as an archive table and its typed archive for the main window, which
    // asks about unsaved work first.
    void ArchiveTableChosen(const GridData& table, const Archive& archive);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateFilters();
    void CreateActions();
    void CreateDialogs();
    void LayOut();
    void ConnectFilters();
    TDayEdit* NewDayEdit();
    // The journal's materials into the material list, its first and last
    // months into the calendars.
    void FillMaterials();
    void ShowMaterials();
    void ResetFilters();
    QAction* AddAction(const TextPair& text, void (TJournalWindow::*handler)());
    // Sets a text now and again at each language switch.
    void Titled(std::function<void()> set);
    // A label that names the control `names` (its buddy).
    QLabel* TitledLabel(const TextPair& text, QWidget* names);
    void FillSamples();
    // A change announced on the notifier, made beside this window: the rows
    // and counts, or the samples, are read again.
    void FollowChange(const JournalChange& change);
    // The rows and counts are read again, after a notes edit under way if
    // there is one, so nothing typed is lost.
    void ReadAgain();
    void ShowCounts(bool journalChanged = false);
    void ShowSelection();
    // The chosen measurements, or a box saying why there are none.
    bool Take(std::vector<JournalEntry>& entries) const;
    // The chosen measurements as their typed archive and its archive table,
    // handed to what the user asked for; nothing when there are none (Take
    // has said why). With notes, the table is the journal's own
    // (JournalTableOf): for the clipboard, the workbook, CSV and print, not
    // for what reads the meter's table.
    void WithChosenTable(const std::function<void(const Archive&, const GridData&)>& use, bool notes = false);
    void ShowFailure(const QString& message) const;
    QString ChosenSampleName() const;
    int SelectedRowCount() const;
    std::vector<qint64> SelectedIds() const;
    void ShowUndo();

    PlatformServices& services_;
    std::unique_ptr<Journal> journal_;
    QPointer<JournalChanges> changes_;
    QString place_; // the journal's, as the notifier names it
    JournalModel* model_;
    QTimer* filterPause_;
    QStringListModel* materials_;
    long long total_ = -1;
    bool grewWhileEditing_ = false;
    std::vector<std::function<void()>> retitles_;
};
