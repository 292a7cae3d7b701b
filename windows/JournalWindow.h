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
#include "journal/JournalRights.h"
#include "platform/GridData.h"
#include "tables/Archive.h"
#include "texts/Language.h"
#include "windows/ReportWindow.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class JournalModel;
class QAction;
class HistoryPanel;
class QCheckBox;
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
class TLaboratoryWindow;
class TReasonDialog;
class TSampleWindow;
class TSamplesWindow;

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
    // The figures and marks of the sample chosen in the filter, in a line.
    QLabel* SampleFiguresLabel = nullptr;
    // "Образец…" / "Sample…": the form of a new sample of the selected rows.
    QPushButton* SampleButton;
    // "Исключить из расчёта…" / "Exclude from figures…" and "Вернуть в
    // расчёт…" / "Include in figures…": the selected rows of the sample
    // chosen in the filter, for a reason asked for.
    QAction* ExcludeAction;
    QAction* IncludeAction;
    QPushButton* ExcludeButton;
    QPushButton* IncludeButton;
    // "Изъять" / "Withdraw" (Delete in the table) the selected rows, with the
    // reason asked; "Вернуть" / "Put back" the selected withdrawn ones, the
    // reason asked too; Ctrl+Z puts back the last withdrawal made here.
    // What the connected role may not do is disabled, the reason its tip.
    QPushButton* WithdrawButton;
    QPushButton* PutBackButton;
    QAction* WithdrawAction;
    QAction* PutBackAction;
    QAction* UndoAction;
    // "показать изъятые" / "show withdrawn": withdrawn ones listed too, marked.
    QCheckBox* WithdrawnBox;
    // "Проверить" / "Verify": the journal against its history.
    QAction* VerifyAction;
    // The history of the selected measurements, else of the chosen sample.
    HistoryPanel* History;
    // Asks why (a withdrawal, a putting back); nothing when cancelled. The
    // dialog of ReasonDialog.h; tests answer it themselves.
    std::function<std::optional<QString>(const QString& question)> AskReasonFor;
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
    QAction* IssueAction;                 // "Выпустить протокол" / "Issue report"
    QPointer<TReportWindow> ReportWindow; // the sample's report, while open
    // "Образцы…" / "Samples…", "Лаборатория…" / "Laboratory…".
    QAction* SamplesAction;
    QAction* LaboratoryAction;
    // "Проверки" / "Checks": the chosen measurements as a check of a meter on a
    // reference material, the checks with their control charts, the
    // reference materials.
    QMenu* ChecksMenu;
    QAction* CheckAction;
    QAction* ChecksAction;
    QAction* ReferencesAction;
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
    // The selected rows of the sample chosen in the filter leave its figures
    // (or count in them again) for the reason given; the number changed. The
    // journal's refusal is said in a box.
    int ExcludeSelection(const QString& reason);
    int IncludeSelection(const QString& reason);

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
    // The report window of the sample chosen in the filter, else of one
    // asked for: its draft, issue and issued revisions.
    void ProtocolClick();
    // The same window, issuing at once.
    void IssueClick();
    void OpenReportWindow(const QString& sampleName);
    // The windows these open are shown, not waited for: the form of a new
    // sample of the selected rows, the reason of an exclusion or inclusion,
    // the samples list (one at a time), the laboratory.
    TSampleWindow* SampleClick();
    TReasonDialog* ExcludeClick();
    TReasonDialog* IncludeClick();
    TSamplesWindow* SamplesClick();
    TLaboratoryWindow* LaboratoryClick();
    void WithdrawClick();
    void PutBackClick();
    // The last withdrawal made here back, its reason asked.
    void UndoClick();
    void VerifyClick();
    // The panel shows the history of what is selected (or of the sample chosen).
    void ShowHistory();
    // The windows of the meter's checks, beside this one (its children).
    void CheckClick();
    void ChecksClick();
    void ReferencesClick();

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
    template <typename Result>
    QAction* AddAction(const TextPair& text, Result (TJournalWindow::*handler)());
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
    std::vector<qint64> SelectedRows() const;
    void ShowUndo();
    // The marks and figures of the sample chosen in the filter, read again.
    void ShowSampleMarks();
    void AnnounceSamples();
    // What the connected role may do, as the server says (SQLite: all a
    // writable file allows), asked once as the window opens.
    void ShowRights();
    bool May(JournalAction action) const;
    void PutBack(const std::vector<qint64>& ids);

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
    QPointer<TSamplesWindow> samplesWindow_;
    JournalRights rights_;
};
