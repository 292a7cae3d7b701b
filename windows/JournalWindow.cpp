/*
 * Shows a journal of measurements as a filtered, sortable table, with a filter grid above it, an
 * action bar, a history panel beside it, and counts and sample figures below. The filter edits
 * build a JournalFilter that JournalModel applies. After each filtering the counts, sample marks
 * and the actions that depend on the selection are shown again. Actions take the selected rows, or
 * every row found when none is selected, and hand an Archive and a table to statistics, charts,
 * copying, export, printing or the archive table. Withdrawing, putting back, excluding and
 * including ask for a reason first, then refresh counts, selection and history. Changes made
 * elsewhere arrive through JournalChanges, and every translatable text is set through Titled so
 * ApplyLanguage can set it again.
 */
#include "windows/JournalWindow.h"

#include "journal/JournalArchive.h"
#include "journal/JournalHistory.h"
#include "journal/JournalOverview.h"
#include "journal/JournalTable.h"
#include "journal/SampleResults.h"
#include "output/clipboard/ClipboardCopy.h"
#include "output/csv/CsvSaveDialog.h"
#include "output/report/ReportForm.h"
#include "output/spreadsheet/SpreadsheetExportDialog.h"
#include "output/statistics/SampleFiguresText.h"
#include "platform/AccessibleNames.h"
#include "platform/FileDialog.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "tables/ArchiveTable.h"
#include "texts/Language.h"
#include "texts/MainTexts.h"
#include "windows/CheckDialog.h"
#include "windows/ChecksWindow.h"
#include "windows/DayEdit.h"
#include "windows/HelpWindow.h"
#include "windows/HistoryPanel.h"
#include "windows/JournalActions.h"
#include "windows/JournalModel.h"
#include "windows/LaboratoryWindow.h"
#include "windows/ReasonDialog.h"
#include "windows/ReferenceMaterialsWindow.h"
#include "windows/RoleRights.h"
#include "windows/SampleWindow.h"
#include "windows/SamplesWindow.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStringListModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace {
// Each TextPair holds the Russian and the English text; Tr picks the one for the current language.
// Titled lambdas and AddAction capture these by reference, so they must stay namespace-level
// constants that outlive the window.
const TextPair Title = {QStringLiteral("Журнал"), QStringLiteral("Journal")};
const TextPair Material = {QStringLiteral("Материал:"), QStringLiteral("Material:")};
const TextPair From = {QStringLiteral("Величина от:"), QStringLiteral("Value from:")};
const TextPair To = {QStringLiteral("до:"), QStringLiteral("to:")};
const TextPair DaysFrom = {QStringLiteral("Дата с:"), QStringLiteral("Date from:")};
const TextPair DaysTo = {QStringLiteral("по:"), QStringLiteral("to:")};
// The "to" edits' names for a screen reader: their labels alone say "to:".
const TextPair ValueToName = {QStringLiteral("Величина до"), QStringLiteral("Value to")};
const TextPair DaysToName = {QStringLiteral("Дата по"), QStringLiteral("Date to")};
const TextPair AnyDay = {QStringLiteral("любая"), QStringLiteral("any")};
// %1 is filled in NewDayEdit with a fixed example date written in this computer's short date
// format, so the hint shows the pattern a date must be typed in.
const TextPair DayHint = {QStringLiteral("Дата как на этом компьютере (%1); пусто — любая"),
                          QStringLiteral("A date as this computer writes it (%1); empty: any")};
const TextPair CalendarText = {QStringLiteral("Календарь"), QStringLiteral("Calendar")};
const TextPair MaterialHint = {QStringLiteral("часть названия, на любом языке"),
                               QStringLiteral("a part of the name, in either language")};
const TextPair MaterialList = {QStringLiteral("Материалы журнала"), QStringLiteral("The journal's materials")};
const TextPair ResetText = {QStringLiteral("Сбросить фильтры"), QStringLiteral("Reset filters")};
const TextPair TextLabel = {QStringLiteral("Текст:"), QStringLiteral("Text:")};
const TextPair TextHint = {QStringLiteral("часть названия материала или примечания"),
                           QStringLiteral("a part of a material's name or of the notes")};
const TextPair WithdrawText = {QStringLiteral("Изъять"), QStringLiteral("Withdraw")};
const TextPair PutBackText = {QStringLiteral("Вернуть"), QStringLiteral("Put back")};
const TextPair UndoText = {QStringLiteral("Вернуть последние изъятые"), QStringLiteral("Put back the last withdrawn")};
const TextPair ShowWithdrawn = {QStringLiteral("показать изъятые"), QStringLiteral("show withdrawn")};
const TextPair VerifyText = {QStringLiteral("Проверить"), QStringLiteral("Verify")};
// %1 the number of measurements.
const TextPair WithdrawQuestion = {
    QStringLiteral("Почему изъять выбранные измерения (%1)? Они уйдут из списков, подсчётов и образцов, но останутся "
                   "в журнале с этой причиной, и их можно будет вернуть."),
    QStringLiteral("Why withdraw the selected measurements (%1)? They leave lists, counts and samples but stay in the "
                   "journal with this reason, and can be put back.")};
const TextPair PutBackQuestion = {QStringLiteral("Почему вернуть изъятые измерения (%1)?"),
                                  QStringLiteral("Why put the withdrawn measurements (%1) back?")};
const TextPair NoneWithdrawn = {QStringLiteral("Среди выбранных нет изъятых измерений."),
                                QStringLiteral("None of the selected measurements is withdrawn.")};
// %1 is the selected measurements' ids joined with ", " in ShowHistory.
const TextPair MeasurementsAbout = {QStringLiteral("измерения %1"), QStringLiteral("measurements %1")};
const TextPair SampleAbout = {QStringLiteral("образец «%1»"), QStringLiteral("sample '%1'")};
const TextPair SampleLabel = {QStringLiteral("Образец:"), QStringLiteral("Sample:")};
const TextPair AllSamples = {QStringLiteral("все"), QStringLiteral("all")};
// %1 is the model's filtered count, %2 the journal's whole count cached in total_.
const TextPair Count = {QStringLiteral("Найдено: %1 из %2"), QStringLiteral("Found: %1 of %2")};
const TextPair Selected = {QStringLiteral("Выбрано строк: %1"), QStringLiteral("Rows selected: %1")};
// Shown when no row is selected; ChosenEntries then really takes every row found, not only the
// rows the model has loaded.
const TextPair NoneSelected = {QStringLiteral("Ничего не выбрано: действия — над всеми найденными"),
                               QStringLiteral("Nothing selected: the actions take every row found")};
const TextPair NothingFound = {QStringLiteral("Нет измерений для этого действия."),
                               QStringLiteral("No measurements to do this with.")};
const TextPair Sample = {QStringLiteral("Образец…"), QStringLiteral("Sample…")};
const TextPair ExcludeText = {QStringLiteral("Исключить из расчёта…"), QStringLiteral("Exclude from figures…")};
const TextPair IncludeText = {QStringLiteral("Вернуть в расчёт…"), QStringLiteral("Include in figures…")};
const TextPair ExcludeButtonText = {QStringLiteral("Исключить"), QStringLiteral("Exclude")};
const TextPair IncludeButtonText = {QStringLiteral("Вернуть"), QStringLiteral("Include")};
// %1 the number of rows, %2 the sample.
const TextPair ExcludeQuestion = {
    QStringLiteral("Исключить выбранные измерения (%1) из расчёта образца «%2»? Они останутся в образце, отмеченные "
                   "как исключённые, с причиной; это запишется в историю."),
    QStringLiteral("Exclude the selected measurements (%1) from the figures of the sample '%2'? They stay in the "
                   "sample, marked as excluded with the reason; the history keeps it.")};
const TextPair IncludeQuestion = {
    QStringLiteral("Вернуть выбранные измерения (%1) в расчёт образца «%2»? Это запишется в историю."),
    QStringLiteral("Include the selected measurements (%1) in the figures of the sample '%2' again? The history "
                   "keeps it.")};
const TextPair SamplesText = {QStringLiteral("Образцы…"), QStringLiteral("Samples…")};
const TextPair LaboratoryText = {QStringLiteral("Лаборатория…"), QStringLiteral("Laboratory…")};
// %1 n, %2 the excluded, %3 the statement, %4 Grubbs' test.
const TextPair SampleFigures = {QStringLiteral("n = %1, исключено: %2. %3. %4"),
                                QStringLiteral("n = %1, excluded: %2. %3. %4")};
const TextPair StatisticsText = {QStringLiteral("Статистика"), QStringLiteral("Statistics")};
const TextPair ChartText = {QStringLiteral("График"), QStringLiteral("Chart")};
const TextPair CopyText = {QStringLiteral("Копировать"), QStringLiteral("Copy")};
const TextPair ExportText = {QStringLiteral("Экспорт"), QStringLiteral("Export")};
const TextPair XlsxText = {QStringLiteral("В Excel…"), QStringLiteral("To Excel…")};
const TextPair CsvText = {QStringLiteral("В CSV…"), QStringLiteral("To CSV…")};
const TextPair ProjectText = {QStringLiteral("В проект (.tl)…"), QStringLiteral("To a project (.tl)…")};
const TextPair PrintText = {QStringLiteral("Печать"), QStringLiteral("Print")};
const TextPair ArchiveText = {QStringLiteral("В таблицу архива"), QStringLiteral("To the archive table")};
const TextPair ProtocolText = {QStringLiteral("Протокол…"), QStringLiteral("Protocol…")};
const TextPair IssueText = {QStringLiteral("Выпустить протокол"), QStringLiteral("Issue report")};
// The prompt of the list offered by ProtocolClick when no sample is chosen in the sample box.
const TextPair ChooseSample = {QStringLiteral("Протокол образца:"), QStringLiteral("Protocol of the sample:")};
const TextPair ChecksText = {QStringLiteral("Проверки"), QStringLiteral("Checks")};
const TextPair CheckText = {QStringLiteral("Проверка по эталону…"), QStringLiteral("Check against a reference…")};
const TextPair ChecksListText = {QStringLiteral("Проверки и контрольные карты…"),
                                 QStringLiteral("Checks and control charts…")};
const TextPair ReferencesText = {QStringLiteral("Эталоны…"), QStringLiteral("Reference materials…")};
// Shown by ProtocolClick when the sample box holds only its "all" item, so there is nothing to
// choose from.
const TextPair NoSamples = {QStringLiteral("В журнале нет образцов: сначала сделайте образец из выбранных."),
                            QStringLiteral("The journal has no samples: make one of the selection first.")};

// Typing waits this long before the journal is asked again.
constexpr int kFilterPauseMs = 250;
// Sample names are shown no longer than this; the whole name stays the item's data.
constexpr int kShownNameLength = 60;

// Reads a value bound from an edit: a comma is taken as a decimal point, so "1,5" gives 1.5. An
// empty or unreadable text gives nullopt, which leaves that end of the range open.
std::optional<double> NumberOf(const QLineEdit* edit)
{
    // Surrounding spaces are dropped, so " 2 " still reads as 2.
    QString text = edit->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Cuts a long sample name for the combo box and the history title. A 75-character name becomes its
// first 59 characters plus an ellipsis, 60 in all; names of 60 or fewer stay whole.
QString Shown(const QString& name)
{
    return name.size() <= kShownNameLength ? name : name.left(kShownNameLength - 1) + QChar(0x2026);
}

} // namespace

// The order of the steps matters. The filters and samples are filled before the table and labels
// exist, which ShowSampleMarks tolerates. AskReasonFor is set before any action can run. The
// signals are connected only after everything is made, so the initial filling filters nothing.
// ShowRights comes before ShowSelection, because ShowSelection reads rights_.
TJournalWindow::TJournalWindow(PlatformServices& services, std::unique_ptr<Journal> journal, JournalChanges* changes,
                               QWidget* parent)
    : QDialog(parent), services_(services), journal_(std::move(journal)), changes_(changes),
      place_(JournalChanges::PlaceOf(journal_->Location())), model_(new JournalModel(*journal_, changes, this)),
      filterPause_(new QTimer(this))
{
    // Ties the window to its help page.
    GiveHelpPage(this, services_, QStringLiteral("journal.html"));
    setObjectName(QStringLiteral("JournalWindow"));
    Titled([this] { setWindowTitle(Tr(Title)); });
    CreateFilters();
    Table = new QTableView(this);
    Titled([this] { Table->setAccessibleName(Tr(Title)); });
    Table->setModel(model_);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);
    Table->verticalHeader()->hide();
    Table->horizontalHeader()->setStretchLastSection(true);
    // Rows are a little taller than one line of the window's font.
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Lets eventFilter take the copy key before the view handles it.
    Table->installEventFilter(this);
    // The journal's own order (by moment) until a header is clicked.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->setSortingEnabled(true);
    CountLabel = new QLabel(this);
    SelectionLabel = new QLabel(this);
    SampleFiguresLabel = new QLabel(this);
    SampleFiguresLabel->setObjectName(QStringLiteral("SampleFiguresLabel"));
    SampleFiguresLabel->setWordWrap(true);
    SampleFiguresLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SampleFiguresLabel->hide();
    SampleButton = new QPushButton(this);
    Titled([this] { SampleButton->setText(Tr(Sample)); });
    History = new HistoryPanel(this);
    // Kept as a member function object, so the reason question can be replaced without touching
    // the handlers that call it.
    AskReasonFor = [this](const QString& question) { return AskReason(this, Tr(Title), question); };
    CreateActions();
    CreateDialogs();
    LayOut();
    ConnectFilters();
    connect(SampleButton, &QPushButton::clicked, this, &TJournalWindow::SampleClick);
    // Each change of selection redraws both the selection-dependent actions and the history panel.
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TJournalWindow::ShowSelection);
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TJournalWindow::ShowHistory);
    // A model reset drops the selection without a selectionChanged, so the actions are shown again
    // here too.
    connect(model_, &QAbstractItemModel::modelReset, this, &TJournalWindow::ShowSelection);
    connect(model_, &JournalModel::Failed, this, &TJournalWindow::ShowFailure);
    // ReadAgain defers itself while a cell is being edited; when the editor closes, the postponed
    // reread is run on the next pass of the event loop, after the editor is gone. std::exchange
    // clears the flag, so one closing leads to one reread.
    connect(Table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (std::exchange(grewWhileEditing_, false))
            QTimer::singleShot(0, this, &TJournalWindow::ReadAgain);
    });
    // Without a JournalChanges hub the window follows no change made elsewhere.
    if (changes_)
        connect(changes_, &JournalChanges::Changed, this, &TJournalWindow::FollowChange);
    ShowRights();
    ShowCounts();
    ShowSelection();
    // Columns are sized once to the first rows read; later rereads keep whatever widths the reader
    // set.
    Table->resizeColumnsToContents();
}

// Tells other windows that the samples changed, naming this journal as the one it came through, so
// FollowChange in this same window ignores it.
void TJournalWindow::AnnounceSamples()
{
    if (changes_)
        changes_->Announce(JournalChangeKind::Samples, journal_->Location(), journal_.get());
}

void TJournalWindow::ShowSampleMarks()
{
    if (!SampleFiguresLabel)
        return; // the samples are filled in before the rest of the window is made
    // An empty name means the "all" item is chosen: no marks and no figures line.
    const QString name = ChosenSampleName();
    std::map<qint64, JournalModel::RowMark> marks;
    if (name.isEmpty()) {
        model_->SetMarks({});
        SampleFiguresLabel->hide();
        return;
    }
    std::optional<SampleResult> result;
    // A failure is reported but not rethrown; result then stays empty and the marks are cleared
    // below.
    try {
        result = SampleResultOf(*journal_, name);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    if (!result) {
        model_->SetMarks({});
        SampleFiguresLabel->hide();
        return;
    }
    // The separator of the current locale, so the figures read as the rest of the table.
    const QChar separator = Formats().DecimalSeparator;
    // Each excluded measurement is marked as excluded with the text of its exclusion.
    for (const SampleExclusion& e : result->Exclusions)
        marks[e.MeasurementId] = {true, GrubbsVerdict::Consistent, ExclusionText(e)};
    // Only a tested and not consistent Grubbs verdict marks its measurement. If that measurement
    // is also excluded, this entry replaces its exclusion mark.
    if (result->Grubbs.State == GrubbsState::Tested && result->Grubbs.Verdict != GrubbsVerdict::Consistent)
        marks[result->GrubbsId] = {false, result->Grubbs.Verdict, GrubbsText(result->Grubbs, separator)};
    model_->SetMarks(std::move(marks));
    // Example: 12 measurements with 2 excluded give "n = 12, excluded: 2." followed by the
    // statement and the Grubbs text.
    SampleFiguresLabel->setText(
        Tr(SampleFigures)
            .arg(result->Budget.Figures.Count)
            .arg(result->Exclusions.size())
            .arg(SampleStatementText(*result, separator), GrubbsText(result->Grubbs, separator)));
    SampleFiguresLabel->show();
}

// The edits go after the journal (children die in QWidget's destructor); the
// one with the focus would finish its editing and filter a closed journal,
// and a notes cell still being edited would write into it. The notes typed
// are kept first, while the journal is open.
TJournalWindow::~TJournalWindow()
{
    // The windows of the checks work on this window's journal.
    qDeleteAll(findChildren<TChecksWindow*>(Qt::FindDirectChildrenOnly));
    // The reference-materials windows also work on this journal, so they go before it too.
    qDeleteAll(findChildren<TReferenceMaterialsWindow*>(Qt::FindDirectChildrenOnly));
    // Clearing the focus here ends any editing while the journal is still open, as the comment
    // above the destructor requires.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // A pending pause would otherwise fire ApplyFilter against a journal being torn down.
    filterPause_->stop();
    // Every edit and box that is connected to this window is cut off, so their last signals during
    // destruction reach nothing.
    for (QWidget* edit : std::initializer_list<QWidget*>{MaterialEdit, MinEdit, MaxEdit, TextEdit, FromEdit, ToEdit,
                                                         SampleBox, WithdrawnBox})
        edit->disconnect(this);
    Table->selectionModel()->disconnect(this);
    model_->disconnect(this);
    if (changes_)
        changes_->disconnect(this);
}

// Makes a day edit whose texts follow the language; the From and To edits differ only in their
// labels and accessible names.
TDayEdit* TJournalWindow::NewDayEdit()
{
    auto* edit = new TDayEdit(this);
    // The lambda captures the edit itself, so it stays valid as long as the edit, which is a child
    // of this window.
    Titled([edit] {
        edit->setPlaceholderText(Tr(AnyDay));
        edit->setToolTip(Tr(DayHint).arg(FormatShortDate(QDate(2017, 3, 5))));
        edit->CalendarAction->setText(Tr(CalendarText));
        edit->CalendarAction->setToolTip(Tr(CalendarText));
    });
    return edit;
}

// The list offers both names of every material; what is typed is found
// anywhere in a name, in either case, as the journal's filter finds it.
void TJournalWindow::FillMaterials()
{
    // Both names of each material go in once each, and empty names are skipped, so a material
    // known in only one language gives one entry.
    QStringList names;
    try {
        for (const JournalMaterial& material : MaterialsOf(*journal_))
            for (const QString& name : {material.Ru, material.En})
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
        // The calendars open on the months of the journal's first and last measurement, rather
        // than on today's.
        const JournalSpan span = SpanOf(*journal_);
        FromEdit->SetCalendarMonth(span.First.date());
        ToEdit->SetCalendarMonth(span.Last.date());
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    // Sorted without regard to case, so "steel" and "Steel" stand together.
    names.sort(Qt::CaseInsensitive);
    materials_->setStringList(names);
}

// Opens the completer's list for the text already typed; with an empty edit every material is
// offered.
void TJournalWindow::ShowMaterials()
{
    MaterialEdit->setFocus();
    // Setting the prefix by hand lets the list pop up without a keystroke.
    MaterialEdit->completer()->setCompletionPrefix(MaterialEdit->text());
    MaterialEdit->completer()->complete();
}

void TJournalWindow::ResetFilters()
{
    {
        // Its change would filter at once, with the other edits not cleared yet.
        const QSignalBlocker quiet(SampleBox);
        SampleBox->setCurrentIndex(0);
    }
    // Each clear starts the filter pause, but ApplyFilter below stops that timer and filters once
    // with everything empty.
    for (QLineEdit* edit :
         std::initializer_list<QLineEdit*>{MaterialEdit, MinEdit, MaxEdit, TextEdit, FromEdit, ToEdit})
        edit->clear();
    ApplyFilter();
}

// Makes the filter widgets, fills the material list and the samples, and connects only the
// widgets' own helpers; filtering signals wait for ConnectFilters.
void TJournalWindow::CreateFilters()
{
    MaterialEdit = new QLineEdit(this);
    MaterialEdit->setClearButtonEnabled(true);
    Titled([this] { MaterialEdit->setPlaceholderText(Tr(MaterialHint)); });
    materials_ = new QStringListModel(this);
    // The completer matches any part of a name, in either case, as the journal's material filter
    // does.
    auto* completer = new QCompleter(materials_, MaterialEdit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(15);
    MaterialEdit->setCompleter(completer);
    // A trailing arrow in the edit opens the whole list, for someone who does not know what to
    // type.
    MaterialListAction =
        MaterialEdit->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    Titled([this] {
        MaterialListAction->setText(Tr(MaterialList));
        MaterialListAction->setToolTip(Tr(MaterialList));
    });
    connect(MaterialListAction, &QAction::triggered, this, &TJournalWindow::ShowMaterials);
    MinEdit = new QLineEdit(this);
    MaxEdit = new QLineEdit(this);
    TextEdit = new QLineEdit(this);
    Titled([this] { TextEdit->setPlaceholderText(Tr(TextHint)); });
    TextEdit->setClearButtonEnabled(true);
    FromEdit = NewDayEdit();
    ToEdit = NewDayEdit();
    ResetButton = new QPushButton(this);
    Titled([this] { ResetButton->setText(Tr(ResetText)); });
    connect(ResetButton, &QPushButton::clicked, this, &TJournalWindow::ResetFilters);
    // Needs FromEdit and ToEdit, whose calendars it sets, so it comes after them.
    FillMaterials();
    // Created after FillMaterials but before FillSamples, which fills it.
    SampleBox = new QComboBox(this);
    SampleBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SampleBox->setMinimumContentsLength(12);
    FillSamples();
}

// Rebuilds the sample box from the journal and keeps the chosen sample when it still exists.
void TJournalWindow::FillSamples()
{
    // Read before clear() empties the box.
    const QString chosen = ChosenSampleName();
    // Clearing and refilling would otherwise fire currentIndexChanged, and with it filtering and
    // history, for each step.
    const QSignalBlocker quiet(SampleBox);
    SampleBox->clear();
    // The "all" item carries no data, so ChosenSampleName gives an empty name for it.
    SampleBox->addItem(Tr(AllSamples));
    for (const JournalSampleFigures& sample : journal_->Samples()) {
        // Shown shortened; the full name is the item's data and its tooltip.
        SampleBox->addItem(Shown(sample.Sample.Name), sample.Sample.Name);
        SampleBox->setItemData(SampleBox->count() - 1, sample.Sample.Name, Qt::ToolTipRole);
    }
    // findData gives -1 when the chosen sample is gone, and std::max turns that into the "all"
    // item.
    SampleBox->setCurrentIndex(std::max(0, SampleBox->findData(chosen)));
    // Signals are blocked, so the marks for the chosen sample are redrawn here by hand.
    ShowSampleMarks();
}

// Runs the setter at once and keeps it, so ApplyLanguage can run every text setter again when the
// language changes.
void TJournalWindow::Titled(std::function<void()> set)
{
    set();
    retitles_.push_back(std::move(set));
}

// Makes a label whose text follows the language and attaches it to the widget it names. The
// TextPair is captured by reference, so it must be one of the constants above.
QLabel* TJournalWindow::TitledLabel(const TextPair& text, QWidget* names)
{
    auto* label = new QLabel(this);
    Titled([label, &text] { label->setText(Tr(text)); });
    // What a screen reader calls the edit beside it.
    label->setBuddy(names);
    return label;
}

// The kept setters first, then everything whose text is built from data: rights, samples,
// selection, history and the rows.
void TJournalWindow::ApplyLanguage()
{
    for (const auto& retitle : retitles_)
        retitle();
    History->ApplyLanguage();
    ShowRights();
    FillSamples();
    ShowSelection();
    ShowHistory();
    // The rows again: the headers, and each material's name in this language.
    ReadAgain();
}

// Templated on the handler's return type, so handlers that return the window or dialog they open,
// such as SamplesClick or ExcludeClick, fit as well as void ones; the result is dropped.
template <typename Result>
QAction* TJournalWindow::AddAction(const TextPair& text, Result (TJournalWindow::*handler)())
{
    auto* action = new QAction(this);
    Titled([action, &text] { action->setText(Tr(text)); });
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
}

void TJournalWindow::CreateActions()
{
    StatisticsAction = AddAction(StatisticsText, &TJournalWindow::StatisticsClick);
    ChartAction = AddAction(ChartText, &TJournalWindow::ChartClick);
    CopyAction = AddAction(CopyText, &TJournalWindow::CopyClick);
    // Ctrl+C reaches the copy action from anywhere in the window; inside the table, eventFilter
    // handles it first.
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ExportXlsxAction = AddAction(XlsxText, &TJournalWindow::ExportXlsxClick);
    ExportCsvAction = AddAction(CsvText, &TJournalWindow::ExportCsvClick);
    ExportProjectAction = AddAction(ProjectText, &TJournalWindow::ExportProjectClick);
    PrintAction = AddAction(PrintText, &TJournalWindow::PrintClick);
    OpenAsArchiveAction = AddAction(ArchiveText, &TJournalWindow::OpenAsArchiveClick);
    ProtocolAction = AddAction(ProtocolText, &TJournalWindow::ProtocolClick);
    IssueAction = AddAction(IssueText, &TJournalWindow::IssueClick);
    SamplesAction = AddAction(SamplesText, &TJournalWindow::SamplesClick);
    LaboratoryAction = AddAction(LaboratoryText, &TJournalWindow::LaboratoryClick);
    ExcludeAction = AddAction(ExcludeText, &TJournalWindow::ExcludeClick);
    IncludeAction = AddAction(IncludeText, &TJournalWindow::IncludeClick);
    CheckAction = AddAction(CheckText, &TJournalWindow::CheckClick);
    ChecksAction = AddAction(ChecksListText, &TJournalWindow::ChecksClick);
    ReferencesAction = AddAction(ReferencesText, &TJournalWindow::ReferencesClick);
    // A submenu of the bar for the three checks actions.
    ChecksMenu = new QMenu(this);
    Titled([this] { ChecksMenu->setTitle(Tr(ChecksText)); });
    ChecksMenu->addActions({CheckAction, ChecksAction, ReferencesAction});
    ExportMenu = new QMenu(this);
    Titled([this] { ExportMenu->setTitle(Tr(ExportText)); });
    ExportMenu->addActions({ExportXlsxAction, ExportCsvAction, ExportProjectAction});

    Actions = new QToolBar(this);
    Actions->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Actions->addActions({StatisticsAction, ChartAction, CopyAction});
    Actions->addAction(ExportMenu->menuAction());
    // The menu's button opens its menu at a single click instead of needing the arrow.
    if (auto* exportButton = qobject_cast<QToolButton*>(Actions->widgetForAction(ExportMenu->menuAction())))
        exportButton->setPopupMode(QToolButton::InstantPopup);
    Actions->addActions({PrintAction, OpenAsArchiveAction, ProtocolAction, IssueAction});
    Actions->addSeparator();
    Actions->addActions({SamplesAction, LaboratoryAction});
    Actions->addAction(ChecksMenu->menuAction());
    if (auto* checksButton = qobject_cast<QToolButton*>(Actions->widgetForAction(ChecksMenu->menuAction())))
        checksButton->setPopupMode(QToolButton::InstantPopup);

    VerifyAction = AddAction(VerifyText, &TJournalWindow::VerifyClick);
    Actions->addAction(VerifyAction);
    WithdrawAction = AddAction(WithdrawText, &TJournalWindow::WithdrawClick);
    // Delete withdraws only while the widget holding the action has focus; the action is added to
    // the table below, so Delete in a filter edit still deletes text.
    WithdrawAction->setShortcut(QKeySequence::Delete);
    WithdrawAction->setShortcutContext(Qt::WidgetShortcut);
    PutBackAction = AddAction(PutBackText, &TJournalWindow::PutBackClick);
    UndoAction = AddAction(UndoText, &TJournalWindow::UndoClick);
    // Ctrl+Z puts back the last withdrawal from anywhere in the window, since the action is also
    // added to the window below.
    UndoAction->setShortcut(QKeySequence::Undo);
    UndoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    WithdrawButton = new QPushButton(this);
    PutBackButton = new QPushButton(this);
    ExcludeButton = new QPushButton(this);
    IncludeButton = new QPushButton(this);
    Titled([this] {
        WithdrawButton->setText(Tr(WithdrawText));
        PutBackButton->setText(Tr(PutBackText));
        ExcludeButton->setText(Tr(ExcludeText));
        IncludeButton->setText(Tr(IncludeText));
    });
    // Enter in a filter or in the table is no click on any of them.
    for (QPushButton* button : {SampleButton, WithdrawButton, PutBackButton, ExcludeButton, IncludeButton, ResetButton})
        button->setAutoDefault(false);
    // The buttons only trigger the actions, so each change has one handler, though ShowSelection
    // enables buttons and actions separately.
    connect(ExcludeButton, &QPushButton::clicked, ExcludeAction, &QAction::trigger);
    connect(IncludeButton, &QPushButton::clicked, IncludeAction, &QAction::trigger);
    connect(WithdrawButton, &QPushButton::clicked, WithdrawAction, &QAction::trigger);
    connect(PutBackButton, &QPushButton::clicked, PutBackAction, &QAction::trigger);
    addAction(UndoAction);

    auto* separator = new QAction(this);
    separator->setSeparator(true);
    // With ActionsContextMenu these actions form the table's context menu; the separators split
    // the output actions from the changing ones.
    Table->addActions({StatisticsAction, ChartAction, CopyAction, separator, ExportXlsxAction, ExportCsvAction,
                       ExportProjectAction, PrintAction, OpenAsArchiveAction});
    auto* changes = new QAction(this);
    changes->setSeparator(true);
    Table->addActions({changes, ExcludeAction, IncludeAction, WithdrawAction, PutBackAction, UndoAction});
    addAction(CopyAction);
}

// One save dialog for each kind of output, so choosing a file for one kind does not disturb
// another.
void TJournalWindow::CreateDialogs()
{
    XlsxDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    CsvDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    ProjectDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    ProtocolDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    // Only the spreadsheet dialog reacts when its file type is changed.
    XlsxDialog->OnTypeChange = [this] { ExportDialogTypeChanged(*XlsxDialog); };
}

// Builds the filter grid, the counts line, the change buttons and the split between table and
// history. Every widget placed here must already exist, so this runs after CreateFilters and
// CreateActions.
void TJournalWindow::LayOut()
{
    // Made here rather than in CreateFilters; ConnectFilters and the destructor depend on it.
    WithdrawnBox = new QCheckBox(this);
    Titled([this] { WithdrawnBox->setText(Tr(ShowWithdrawn)); });
    auto* filters = new QGridLayout;
    filters->addWidget(TitledLabel(Material, MaterialEdit), 0, 0);
    filters->addWidget(MaterialEdit, 0, 1);
    filters->addWidget(TitledLabel(SampleLabel, SampleBox), 0, 2);
    // The sample box spans three columns, as far as the text edit spans on the last row.
    filters->addWidget(SampleBox, 0, 3, 1, 3);
    filters->addWidget(TitledLabel(DaysFrom, FromEdit), 1, 0);
    filters->addWidget(FromEdit, 1, 1);
    filters->addWidget(TitledLabel(DaysTo, ToEdit), 1, 2);
    filters->addWidget(ToEdit, 1, 3);
    filters->addWidget(TitledLabel(From, MinEdit), 2, 0);
    filters->addWidget(MinEdit, 2, 1);
    filters->addWidget(TitledLabel(To, MaxEdit), 2, 2);
    filters->addWidget(MaxEdit, 2, 3);
    filters->addWidget(TitledLabel(TextLabel, TextEdit), 3, 0);
    filters->addWidget(TextEdit, 3, 1, 1, 3);
    filters->addWidget(WithdrawnBox, 2, 4, 1, 2);
    filters->addWidget(ResetButton, 3, 4, 1, 2);
    Titled([this] {
        // Both "to" labels read just "to:", so these two widgets get fuller names of their own.
        ToEdit->setAccessibleName(Tr(DaysToName));
        MaxEdit->setAccessibleName(Tr(ValueToName));
        NameQtControls(this);
    });
    // The two edit columns take the spare width; the label columns keep their natural size.
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 1);
    auto* counts = new QHBoxLayout;
    counts->addWidget(CountLabel);
    counts->addSpacing(fontMetrics().averageCharWidth() * 3);
    counts->addWidget(SelectionLabel, 1);
    auto* changes = new QHBoxLayout;
    changes->addWidget(SampleButton);
    changes->addWidget(ExcludeButton);
    changes->addWidget(IncludeButton);
    changes->addStretch(1);
    changes->addWidget(WithdrawButton);
    changes->addWidget(PutBackButton);
    // The history beside the table, as wide as the reader drags it.
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(Table);
    split->addWidget(History);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setChildrenCollapsible(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Actions);
    layout->addWidget(split, 1);
    layout->addLayout(counts);
    layout->addWidget(SampleFiguresLabel);
    layout->addLayout(changes);
    // Wide enough for every action of the bar in Russian, the samples and the laboratory included, which would
    // otherwise hide behind its overflow button.
    resize(std::max(1040, Actions->sizeHint().width() + 40), 560);
}

// The text edits restart a single-shot timer on each change, so typing "ste" quickly leads to one
// query 250 ms after the last key. Leaving an edit or pressing Enter applies it at once. The
// sample box and the withdrawn box apply immediately.
void TJournalWindow::ConnectFilters()
{
    filterPause_->setSingleShot(true);
    filterPause_->setInterval(kFilterPauseMs);
    connect(filterPause_, &QTimer::timeout, this, &TJournalWindow::ApplyFilter);
    const auto pause = [this] { filterPause_->start(); };
    for (QLineEdit* edit : {MaterialEdit, MinEdit, MaxEdit, TextEdit}) {
        connect(edit, &QLineEdit::textChanged, this, pause);
        connect(edit, &QLineEdit::editingFinished, this, &TJournalWindow::ApplyFilter);
    }
    for (TDayEdit* edit : {FromEdit, ToEdit}) {
        connect(edit, &TDayEdit::DayChanged, this, pause);
        connect(edit, &QLineEdit::editingFinished, this, &TJournalWindow::ApplyFilter);
    }
    connect(SampleBox, &QComboBox::currentIndexChanged, this, &TJournalWindow::ApplyFilter);
    // A new sample changes the history shown when no row is selected.
    connect(SampleBox, &QComboBox::currentIndexChanged, this, &TJournalWindow::ShowHistory);
    connect(WithdrawnBox, &QCheckBox::toggled, this, &TJournalWindow::ApplyFilter);
}

// Builds a filter from the edits alone; paging fields are left as JournalFilter sets them.
JournalFilter TJournalWindow::FilterOfEdits() const
{
    JournalFilter filter;
    // A material is matched as a part of a name.
    if (!MaterialEdit->text().isEmpty()) {
        filter.Material = MaterialEdit->text();
        filter.MaterialPart = true;
    }
    filter.Min = NumberOf(MinEdit);
    filter.Max = NumberOf(MaxEdit);
    filter.From = FromEdit->Day();
    filter.To = ToEdit->Day();
    // Item 0 is "all", which sets no sample.
    if (SampleBox->currentIndex() > 0)
        filter.Sample = ChosenSampleName();
    if (!TextEdit->text().isEmpty())
        filter.Text = TextEdit->text();
    filter.Withdrawn = WithdrawnBox->isChecked();
    return filter;
}

// Called by the timer, by editingFinished and by the boxes; it stops the timer first, so a pending
// pause cannot filter a second time.
void TJournalWindow::ApplyFilter()
{
    filterPause_->stop();
    const JournalFilter filter = FilterOfEdits();
    // editingFinished comes again when the focus leaves an edit already applied.
    const JournalFilter& now = model_->Filter();
    // Returns early when the fields compared here are unchanged, so a repeated editingFinished
    // costs no query.
    if (filter.Material == now.Material && filter.Min == now.Min && filter.Max == now.Max && filter.From == now.From &&
        filter.To == now.To && filter.Sample == now.Sample && filter.Text == now.Text &&
        filter.Withdrawn == now.Withdrawn)
        return;
    // On failure the counts are left as they were, but the marks and selection are still shown
    // again.
    try {
        model_->SetFilter(filter);
        ShowCounts();
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    ShowSampleMarks();
    ShowSelection();
}

// Its own changes it has shown already; an addition that brought nothing new
// changes no row; a sample made beside it changes no row either.
void TJournalWindow::FollowChange(const JournalChange& change)
{
    // Change.Through is the journal object that made the change, and change.Journal the place it
    // was made in, compared with place_ taken at construction.
    if (change.Through == journal_.get() || change.Journal != place_)
        return;
    if (change.Kind == JournalChangeKind::Added && change.Count.Added == 0)
        return;
    if (change.Kind == JournalChangeKind::Samples) {
        FillSamples();
        return;
    }
    if (change.Kind == JournalChangeKind::Laboratory) {
        // Only the sample figures depend on the laboratory's settings; the rows stay the same.
        ShowSampleMarks(); // the meter's error limit
        return;
    }
    if (change.Kind == JournalChangeKind::References)
        return;
    // Anything else may add materials or rows, so both are read again.
    FillMaterials();
    ReadAgain();
}

// Reads the rows again with the same filter and reads the journal's whole count again.
void TJournalWindow::ReadAgain()
{
    // A cell's editor is a child of the table's viewport.
    if (QWidget* focused = QApplication::focusWidget(); focused && Table->viewport()->isAncestorOf(focused)) {
        grewWhileEditing_ = true;
        return;
    }
    try {
        // Setting the same filter again makes the model query afresh.
        model_->SetFilter(model_->Filter());
        ShowCounts(true);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
}

// The journal's whole count changes only with a removal, its undoing, or an
// addition from elsewhere.
void TJournalWindow::ShowCounts(bool journalChanged)
{
    // total_ is read once and then again only when asked to, which keeps the journal's full count
    // from being queried on every filtering; a negative value means it has not been read yet.
    try {
        if (journalChanged || total_ < 0)
            total_ = journal_->Count();
        CountLabel->setText(Tr(Count).arg(model_->FilteredCount()).arg(total_));
    } catch (const JournalError& error) {
        // The label is emptied rather than left with a stale count.
        CountLabel->clear();
        ShowFailure(error.Message());
    }
}

// selectedIndexes gives one index per selected cell, so rows are deduplicated: three whole rows of
// five columns give 15 indexes and a count of 3.
int TJournalWindow::SelectedRowCount() const
{
    std::set<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return static_cast<int>(rows.size());
}

// Redraws the selection line and enables each action by the rights and by what the selection
// holds.
void TJournalWindow::ShowSelection()
{
    const int selected = SelectedRowCount();
    const QString says = selected > 0 ? Tr(Selected).arg(selected) : Tr(NoneSelected);
    SelectionLabel->setText(says);
    // The output actions' tooltips say whether they act on the selection or on every row found.
    for (QAction* action : {StatisticsAction, ChartAction, CopyAction, ExportXlsxAction, ExportCsvAction,
                            ExportProjectAction, PrintAction, OpenAsArchiveAction})
        action->setToolTip(action->text().remove(QChar(0x2026)) + QStringLiteral(": ") + says);
    // Checking needs the samples right but no selection, since it can take every row found.
    ShowPermission(CheckAction, PermissionOf(rights_, JournalAction::Samples), true,
                   CheckAction->text().remove(QChar(0x2026)) + QStringLiteral(": ") + says);
    ShowPermission(SampleButton, PermissionOf(rights_, JournalAction::Samples), selected > 0);
    bool withdrawn = false;
    bool inJournal = false;
    // The conditional expression picks which flag to set, so after the loop withdrawn and
    // inJournal say whether any selected row is of each kind; a mixed selection enables both
    // Withdraw and Put back.
    for (const qint64 row : SelectedRows())
        (model_->Entry(static_cast<int>(row)).Withdrawal ? withdrawn : inJournal) = true;
    const JournalPermission withdraw = PermissionOf(rights_, JournalAction::Withdraw);
    ShowPermission(WithdrawAction, withdraw, inJournal, WithdrawAction->text());
    ShowPermission(WithdrawButton, withdraw, inJournal);
    ShowPermission(PutBackAction, withdraw, withdrawn, PutBackAction->text());
    ShowPermission(PutBackButton, withdraw, withdrawn);
    // Excluding and including work within a chosen sample only.
    const bool ofSample = selected > 0 && !ChosenSampleName().isEmpty();
    const JournalPermission exclude = PermissionOf(rights_, JournalAction::Exclusions);
    for (QAction* action : {ExcludeAction, IncludeAction})
        ShowPermission(action, exclude, ofSample, action->text());
    ShowPermission(ExcludeButton, exclude, ofSample);
    ShowPermission(IncludeButton, exclude, ofSample);
    ShowUndo();
}

void TJournalWindow::ShowUndo()
{
    // Undo needs the withdraw right and a withdrawal the model still remembers.
    ShowPermission(UndoAction, PermissionOf(rights_, JournalAction::Withdraw), model_->CanUndo(), UndoAction->text());
}

bool TJournalWindow::May(JournalAction action) const
{
    return PermissionOf(rights_, action).Allowed;
}

// Reads the rights anew from the journal, gives the notes right to the model for its editable
// cells, and shows whether a report may be issued.
void TJournalWindow::ShowRights()
{
    rights_ = RightsShownIn(*journal_);
    const JournalPermission notes = PermissionOf(rights_, JournalAction::Notes);
    model_->SetNotesAllowed(notes.Allowed, notes.Why);
    ShowPermission(IssueAction, PermissionOf(rights_, JournalAction::IssueReport), true, IssueAction->text());
}

// The selected rows' entries in row order, or every row found when none is selected.
std::vector<JournalEntry> TJournalWindow::ChosenEntries() const
{
    std::set<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty()) {
        // The journal is asked again with the model's filter but with Limit, Offset and After
        // reset, so the list is not held to the part the model has loaded.
        JournalFilter every = model_->Filter();
        every.Limit = -1;
        every.Offset = 0;
        every.After.reset();
        return journal_->List(every);
    }
    std::vector<JournalEntry> entries;
    entries.reserve(rows.size());
    for (const int row : rows)
        entries.push_back(model_->Entry(row));
    return entries;
}

GridData TJournalWindow::ChosenTable() const
{
    return ArchiveTableOf(ArchiveOfEntries(ChosenEntries()).Taken);
}

// Fills entries for an action; false after a reported failure or when there is nothing to act on,
// which is told to the user.
bool TJournalWindow::Take(std::vector<JournalEntry>& entries) const
{
    try {
        entries = ChosenEntries();
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
        return false;
    }
    if (!entries.empty())
        return true;
    services_.MessageBox(Tr(NothingFound), Tr(Title), MessageIcon::Information);
    return false;
}

void TJournalWindow::ShowFailure(const QString& message) const
{
    services_.MessageBox(message, Tr(MainTexts.Error), MessageIcon::Error);
}
// Gathers the chosen entries and hands an Archive and a table to the action. With notes the table
// comes from the entries themselves, otherwise from the archive's taken values.
void TJournalWindow::WithChosenTable(const std::function<void(const Archive&, const GridData&)>& use, bool notes)
{
    std::vector<JournalEntry> entries;
    if (!Take(entries))
        return;
    const Archive archive = ArchiveOfEntries(entries);
    use(archive, notes ? JournalTableOf(entries) : ArchiveTableOf(archive.Taken));
}

void TJournalWindow::StatisticsClick()
{
    WithChosenTable(
        [this](const Archive& archive, const GridData& table) { ShowStatisticsOf(services_, archive, table, this); });
}

void TJournalWindow::ChartClick()
{
    WithChosenTable(
        [this](const Archive& archive, const GridData& table) { ShowChartOf(services_, archive, table, this); });
}

// Copying, spreadsheet and CSV export, and printing use the table with notes; statistics, chart,
// project export and the archive table use the archive's.
void TJournalWindow::CopyClick()
{
    WithChosenTable([this](const Archive&, const GridData& table) { ACopyTableExecute(services_, table); }, true);
}

void TJournalWindow::ExportXlsxClick()
{
    WithChosenTable([this](const Archive&, const GridData& table) { SaveArchiveToExcel(*XlsxDialog, table); }, true);
}

void TJournalWindow::ExportCsvClick()
{
    WithChosenTable([this](const Archive&, const GridData& table) { SaveArchiveToCsv(*CsvDialog, table); }, true);
}

void TJournalWindow::ExportProjectClick()
{
    WithChosenTable([this](const Archive&, const GridData& table) { SaveTableAsProject(*ProjectDialog, table); });
}

void TJournalWindow::PrintClick()
{
    WithChosenTable([this](const Archive&, const GridData& table) { PrintArchiveReport(table, services_, this); },
                    true);
}

void TJournalWindow::OpenAsArchiveClick()
{
    // The table and archive are passed on by a signal; what takes them is outside this window.
    WithChosenTable([this](const Archive& archive, const GridData& table) { emit ArchiveTableChosen(table, archive); });
}

// Empty while the box is unfilled or on "all", whose item has no data.
QString TJournalWindow::ChosenSampleName() const
{
    return SampleBox->count() > 0 ? SampleBox->currentData().toString() : QString();
}

// Opens the report of the chosen sample, or asks which sample when "all" is chosen.
void TJournalWindow::ProtocolClick()
{
    QString name = ChosenSampleName();
    if (name.isEmpty()) {
        // Fewer than two items means only "all", so no sample exists.
        if (SampleBox->count() < 2) {
            services_.MessageBox(Tr(NoSamples), Tr(Title), MessageIcon::Information);
            return;
        }
        // Names shown short may meet: each is told apart by its place.
        QStringList shown;
        for (int item = 1; item < SampleBox->count(); ++item) {
            const QString text = SampleBox->itemText(item);
            // Example: items 1 "A", 2 "B", 3 "A" give "A", "B", "A [3]"; choosing "A [3]" finds
            // index 2, and 2 + 1 is item 3.
            shown << (shown.contains(text) ? text + QStringLiteral(" [%1]").arg(item) : text);
        }
        bool chosen = false;
        const QString item = QInputDialog::getItem(this, Tr(ProtocolText), Tr(ChooseSample), shown, 0, false, &chosen);
        if (!chosen)
            return;
        // The +1 skips the "all" item, which is not in the list.
        name = SampleBox->itemData(static_cast<int>(shown.indexOf(item)) + 1).toString();
    }
    OpenReportWindow(name);
}

// Keeps one report window: an open one is closed before a new one is made.
void TJournalWindow::OpenReportWindow(const QString& sampleName)
{
    if (ReportWindow)
        ReportWindow->close();
    ReportWindow = new TReportWindow(*journal_, sampleName, *ProtocolDialog, this);
    ReportWindow->setAttribute(Qt::WA_DeleteOnClose);
    ReportWindow->show();
}

// Opens or picks the report first; the issue runs only if a report window is then present.
void TJournalWindow::IssueClick()
{
    ProtocolClick();
    if (ReportWindow)
        ReportWindow->IssueClick();
}

// Opens the sample maker on the selected measurements; returns the window, or nullptr when nothing
// is selected, the right is missing or the journal fails.
TSampleWindow* TJournalWindow::SampleClick()
{
    const std::vector<qint64> ids = SelectedIds();
    if (ids.empty() || !May(JournalAction::Samples))
        return nullptr;
    TSampleWindow* form = nullptr;
    try {
        // The window reads the journal as it is made, so it can throw.
        form = new TSampleWindow(*journal_, ids, changes_, this);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
        return nullptr;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    // A saved sample refills the sample box.
    connect(form, &TSampleWindow::Saved, this, &TJournalWindow::FillSamples);
    form->open();
    return form;
}

// The journal ids of the selected rows, in row order.
std::vector<qint64> TJournalWindow::SelectedIds() const
{
    std::set<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    std::vector<qint64> ids;
    for (const int row : rows)
        ids.push_back(model_->Entry(row).Id);
    return ids;
}

// Row numbers, deduplicated and in order, as SelectedRowCount counts them.
std::vector<qint64> TJournalWindow::SelectedRows() const
{
    std::set<qint64> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return {rows.begin(), rows.end()};
}

// Withdraws only the selected rows not withdrawn yet; rows already withdrawn are skipped.
void TJournalWindow::WithdrawClick()
{
    std::vector<qint64> ids;
    for (const qint64 row : SelectedRows())
        if (!model_->Entry(static_cast<int>(row)).Withdrawal)
            ids.push_back(model_->Entry(static_cast<int>(row)).Id);
    if (ids.empty() || !May(JournalAction::Withdraw))
        return;
    const std::optional<QString> reason = AskReasonFor(Tr(WithdrawQuestion).arg(ids.size()));
    // The dialog gives the keys (Delete, Ctrl+Z) back to the table, not to wherever it left them.
    activateWindow();
    Table->setFocus();
    if (!reason)
        return;
    try {
        model_->WithdrawEntries(ids, *reason);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    // A withdrawal changes the journal's whole count, so it is read again, even after a failure,
    // which may have withdrawn part of the rows.
    ShowCounts(true);
    ShowSelection();
    ShowHistory();
}

// Puts back only the selected rows that are withdrawn; a selection with none of them is told so.
void TJournalWindow::PutBackClick()
{
    std::vector<qint64> ids;
    for (const qint64 row : SelectedRows())
        if (model_->Entry(static_cast<int>(row)).Withdrawal)
            ids.push_back(model_->Entry(static_cast<int>(row)).Id);
    if (ids.empty()) {
        services_.MessageBox(Tr(NoneWithdrawn), Tr(Title), MessageIcon::Information);
        return;
    }
    PutBack(ids);
}

// Puts back what the model records as the last withdrawal, asking for a reason like any putting
// back.
void TJournalWindow::UndoClick()
{
    if (model_->CanUndo())
        PutBack(model_->LastWithdrawal());
}

// Shared by Put back and Undo: checks the right, asks the reason, hands the focus back to the
// table and refreshes counts, selection and history.
void TJournalWindow::PutBack(const std::vector<qint64>& ids)
{
    if (!May(JournalAction::Withdraw))
        return;
    const std::optional<QString> reason = AskReasonFor(Tr(PutBackQuestion).arg(ids.size()));
    activateWindow();
    Table->setFocus();
    if (!reason)
        return;
    try {
        model_->PutBackEntries(ids, *reason);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    ShowCounts(true);
    ShowSelection();
    ShowHistory();
}

// Modal: the samples are refilled only when the check was accepted, and Ready keeps a dialog that
// cannot start from showing.
void TJournalWindow::CheckClick()
{
    std::vector<JournalEntry> entries;
    if (!May(JournalAction::Samples) || !Take(entries))
        return;
    TCheckDialog dialog(services_, *journal_, std::move(entries), changes_, this);
    if (dialog.Ready() && dialog.exec() == QDialog::Accepted)
        FillSamples();
}

void TJournalWindow::ChecksClick()
{
    // A new window each time, parented here so the destructor deletes it before the journal.
    auto* window = new TChecksWindow(services_, *journal_, changes_, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void TJournalWindow::ReferencesClick()
{
    auto* window = new TReferenceMaterialsWindow(services_, *journal_, changes_, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void TJournalWindow::VerifyClick()
{
    VerifyJournalShown(services_, *journal_);
}

// The history shown follows this order: the selected measurements, else the chosen sample, else
// nothing.
void TJournalWindow::ShowHistory()
{
    try {
        const std::vector<qint64> ids = SelectedIds();
        if (!ids.empty()) {
            QStringList numbers;
            for (const qint64 id : ids)
                numbers << QString::number(id);
            History->Show(Tr(MeasurementsAbout).arg(numbers.join(QStringLiteral(", "))),
                          MeasurementHistory(*journal_, ids));
            return;
        }
        const QString sample = ChosenSampleName();
        if (!sample.isEmpty()) {
            History->Show(Tr(SampleAbout).arg(Shown(sample)), SampleHistory(*journal_, sample));
            return;
        }
        History->Clear();
    } catch (const JournalError& error) {
        History->Clear();
        ShowFailure(error.Message());
    }
}

// Excludes the selected measurements from the chosen sample and returns how many changed; other
// windows hear of it only when something did.
int TJournalWindow::ExcludeSelection(const QString& reason)
{
    int changed = 0;
    try {
        changed = ExcludeFromSample(*journal_, ChosenSampleName(), SelectedIds(), reason);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
        return 0;
    }
    if (changed > 0)
        AnnounceSamples();
    // Redrawn even when nothing changed, so the marks match the journal.
    ShowSampleMarks();
    return changed;
}

int TJournalWindow::IncludeSelection(const QString& reason)
{
    int changed = 0;
    try {
        changed = IncludeInSample(*journal_, ChosenSampleName(), SelectedIds(), reason);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
        return 0;
    }
    if (changed > 0)
        AnnounceSamples();
    ShowSampleMarks();
    return changed;
}

// Asks the reason in a non-modal dialog and excludes when it is accepted; returns the dialog, or
// nullptr when there is no selection, no chosen sample or no right.
TReasonDialog* TJournalWindow::ExcludeClick()
{
    const int rows = SelectedRowCount();
    if (rows == 0 || ChosenSampleName().isEmpty() || !May(JournalAction::Exclusions))
        return nullptr;
    // The title is the action's text without its ellipsis.
    auto* ask = new TReasonDialog(QString(Tr(ExcludeText)).remove(QChar(0x2026)),
                                  Tr(ExcludeQuestion).arg(rows).arg(ChosenSampleName()), Tr(ExcludeButtonText), this);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself on close, but only after accepted is emitted, so reading its
    // reason here is in time.
    connect(ask, &QDialog::accepted, this, [this, ask] { ExcludeSelection(ask->Reason()); });
    ask->open();
    return ask;
}

TReasonDialog* TJournalWindow::IncludeClick()
{
    const int rows = SelectedRowCount();
    if (rows == 0 || ChosenSampleName().isEmpty() || !May(JournalAction::Exclusions))
        return nullptr;
    auto* ask = new TReasonDialog(QString(Tr(IncludeText)).remove(QChar(0x2026)),
                                  Tr(IncludeQuestion).arg(rows).arg(ChosenSampleName()), Tr(IncludeButtonText), this);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    connect(ask, &QDialog::accepted, this, [this, ask] { IncludeSelection(ask->Reason()); });
    ask->open();
    return ask;
}

// Keeps one samples window: a second click raises the one already open.
TSamplesWindow* TJournalWindow::SamplesClick()
{
    if (samplesWindow_) {
        samplesWindow_->raise();
        samplesWindow_->activateWindow();
        return samplesWindow_;
    }
    samplesWindow_ = new TSamplesWindow(services_, *journal_, changes_, this);
    samplesWindow_->setAttribute(Qt::WA_DeleteOnClose);
    // Showing a sample in the journal chooses it in the box, which filters the rows and shows its
    // history through the box's signals.
    connect(samplesWindow_, &TSamplesWindow::ShowInJournal, this, [this](const QString& name) {
        SampleBox->setCurrentIndex(std::max(0, SampleBox->findData(name)));
        raise();
        activateWindow();
    });
    samplesWindow_->show();
    return samplesWindow_;
}

// A new laboratory window each time; its constructor reads the journal and can throw.
TLaboratoryWindow* TJournalWindow::LaboratoryClick()
{
    TLaboratoryWindow* window = nullptr;
    try {
        window = new TLaboratoryWindow(*journal_, changes_, this);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
    return window;
}

// Ctrl+C in the table copies the chosen rows, not the view's current cell;
// by the key's place, so a Russian layout's Es copies too.
bool TJournalWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The ShortcutOverride is accepted so no other shortcut takes the key; the copy itself runs
    // only on the KeyPress, once.
    if (watched == Table && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsTableCopyKey(key->key(), key->modifiers())) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                CopyClick();
            // Returning true keeps the view from copying just its current cell.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A working window, not a question: a stray Escape would close it while
// something is typed or chosen.
void TJournalWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape is swallowed, so QDialog never turns it into reject.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
