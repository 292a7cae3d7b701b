#include "windows/JournalWindow.h"

#include "journal/JournalArchive.h"
#include "journal/JournalOverview.h"
#include "journal/JournalTable.h"
#include "output/clipboard/ClipboardCopy.h"
#include "output/csv/CsvSaveDialog.h"
#include "output/report/ReportForm.h"
#include "output/spreadsheet/SpreadsheetExportDialog.h"
#include "platform/AccessibleNames.h"
#include "platform/FileDialog.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "tables/ArchiveTable.h"
#include "texts/Language.h"
#include "texts/MainTexts.h"
#include "windows/DayEdit.h"
#include "windows/HelpWindow.h"
#include "windows/JournalActions.h"
#include "windows/JournalModel.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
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
#include <QStringListModel>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace {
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
const TextPair RemoveText = {QStringLiteral("Удалить"), QStringLiteral("Remove")};
const TextPair UndoText = {QStringLiteral("Отменить удаление"), QStringLiteral("Undo removal")};
// %1 the number of measurements.
const TextPair RemoveQuestion = {
    QStringLiteral("Удалить из журнала выбранные измерения (%1)? Они уйдут и из своих образцов. "
                   "Пока окно журнала открыто, удаление можно отменить."),
    QStringLiteral("Remove the selected measurements (%1) from the journal? They leave their samples too. "
                   "While the journal window is open, the removal can be undone.")};
const TextPair CancelText = {QStringLiteral("Отмена"), QStringLiteral("Cancel")};
const TextPair SampleLabel = {QStringLiteral("Образец:"), QStringLiteral("Sample:")};
const TextPair AllSamples = {QStringLiteral("все"), QStringLiteral("all")};
const TextPair Count = {QStringLiteral("Найдено: %1 из %2"), QStringLiteral("Found: %1 of %2")};
const TextPair Selected = {QStringLiteral("Выбрано строк: %1"), QStringLiteral("Rows selected: %1")};
const TextPair NoneSelected = {QStringLiteral("Ничего не выбрано: действия — над всеми найденными"),
                               QStringLiteral("Nothing selected: the actions take every row found")};
const TextPair NothingFound = {QStringLiteral("Нет измерений для этого действия."),
                               QStringLiteral("No measurements to do this with.")};
const TextPair Sample = {QStringLiteral("Образец из выбранных…"), QStringLiteral("Sample of the selection…")};
const TextPair SampleName = {QStringLiteral("Имя образца:"), QStringLiteral("Sample's name:")};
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
const TextPair ChooseSample = {QStringLiteral("Протокол образца:"), QStringLiteral("Protocol of the sample:")};
const TextPair NoSamples = {QStringLiteral("В журнале нет образцов: сначала сделайте образец из выбранных."),
                            QStringLiteral("The journal has no samples: make one of the selection first.")};

// Typing waits this long before the journal is asked again.
constexpr int kFilterPauseMs = 250;
// Sample names are shown no longer than this; the whole name stays the item's data.
constexpr int kShownNameLength = 60;

std::optional<double> NumberOf(const QLineEdit* edit)
{
    QString text = edit->text().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString Shown(const QString& name)
{
    return name.size() <= kShownNameLength ? name : name.left(kShownNameLength - 1) + QChar(0x2026);
}

} // namespace

TJournalWindow::TJournalWindow(PlatformServices& services, std::unique_ptr<Journal> journal, JournalChanges* changes,
                               QWidget* parent)
    : QDialog(parent), services_(services), journal_(std::move(journal)), changes_(changes),
      place_(JournalChanges::PlaceOf(journal_->Location())), model_(new JournalModel(*journal_, changes, this)),
      filterPause_(new QTimer(this))
{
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
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Table->installEventFilter(this);
    // The journal's own order (by moment) until a header is clicked.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->setSortingEnabled(true);
    CountLabel = new QLabel(this);
    SelectionLabel = new QLabel(this);
    SampleButton = new QPushButton(this);
    Titled([this] { SampleButton->setText(Tr(Sample)); });
    CreateActions();
    CreateDialogs();
    LayOut();
    ConnectFilters();
    connect(SampleButton, &QPushButton::clicked, this, &TJournalWindow::SampleClick);
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TJournalWindow::ShowSelection);
    connect(model_, &QAbstractItemModel::modelReset, this, &TJournalWindow::ShowSelection);
    connect(model_, &JournalModel::Failed, this, &TJournalWindow::ShowFailure);
    connect(Table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (std::exchange(grewWhileEditing_, false))
            QTimer::singleShot(0, this, &TJournalWindow::ReadAgain);
    });
    if (changes_)
        connect(changes_, &JournalChanges::Changed, this, &TJournalWindow::FollowChange);
    ShowCounts();
    ShowSelection();
    Table->resizeColumnsToContents();
}

// The edits go after the journal (children die in QWidget's destructor); the
// one with the focus would finish its editing and filter a closed journal,
// and a notes cell still being edited would write into it. The notes typed
// are kept first, while the journal is open.
TJournalWindow::~TJournalWindow()
{
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    filterPause_->stop();
    for (QWidget* edit :
         std::initializer_list<QWidget*>{MaterialEdit, MinEdit, MaxEdit, TextEdit, FromEdit, ToEdit, SampleBox})
        edit->disconnect(this);
    Table->selectionModel()->disconnect(this);
    model_->disconnect(this);
    if (changes_)
        changes_->disconnect(this);
}

TDayEdit* TJournalWindow::NewDayEdit()
{
    auto* edit = new TDayEdit(this);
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
    QStringList names;
    try {
        for (const JournalMaterial& material : MaterialsOf(*journal_))
            for (const QString& name : {material.Ru, material.En})
                if (!name.isEmpty() && !names.contains(name))
                    names << name;
        const JournalSpan span = SpanOf(*journal_);
        FromEdit->SetCalendarMonth(span.First.date());
        ToEdit->SetCalendarMonth(span.Last.date());
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    names.sort(Qt::CaseInsensitive);
    materials_->setStringList(names);
}

void TJournalWindow::ShowMaterials()
{
    MaterialEdit->setFocus();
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
    for (QLineEdit* edit :
         std::initializer_list<QLineEdit*>{MaterialEdit, MinEdit, MaxEdit, TextEdit, FromEdit, ToEdit})
        edit->clear();
    ApplyFilter();
}

void TJournalWindow::CreateFilters()
{
    MaterialEdit = new QLineEdit(this);
    MaterialEdit->setClearButtonEnabled(true);
    Titled([this] { MaterialEdit->setPlaceholderText(Tr(MaterialHint)); });
    materials_ = new QStringListModel(this);
    auto* completer = new QCompleter(materials_, MaterialEdit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(15);
    MaterialEdit->setCompleter(completer);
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
    FillMaterials();
    SampleBox = new QComboBox(this);
    SampleBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SampleBox->setMinimumContentsLength(12);
    FillSamples();
}

void TJournalWindow::FillSamples()
{
    const QString chosen = ChosenSampleName();
    const QSignalBlocker quiet(SampleBox);
    SampleBox->clear();
    SampleBox->addItem(Tr(AllSamples));
    for (const JournalSampleFigures& sample : journal_->Samples()) {
        SampleBox->addItem(Shown(sample.Sample.Name), sample.Sample.Name);
        SampleBox->setItemData(SampleBox->count() - 1, sample.Sample.Name, Qt::ToolTipRole);
    }
    SampleBox->setCurrentIndex(std::max(0, SampleBox->findData(chosen)));
}

void TJournalWindow::Titled(std::function<void()> set)
{
    set();
    retitles_.push_back(std::move(set));
}

QLabel* TJournalWindow::TitledLabel(const TextPair& text, QWidget* names)
{
    auto* label = new QLabel(this);
    Titled([label, &text] { label->setText(Tr(text)); });
    // What a screen reader calls the edit beside it.
    label->setBuddy(names);
    return label;
}

void TJournalWindow::ApplyLanguage()
{
    for (const auto& retitle : retitles_)
        retitle();
    FillSamples();
    ShowSelection();
    // The rows again: the headers, and each material's name in this language.
    ReadAgain();
}

QAction* TJournalWindow::AddAction(const TextPair& text, void (TJournalWindow::*handler)())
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
    CopyAction->setShortcut(QKeySequence::Copy);
    CopyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ExportXlsxAction = AddAction(XlsxText, &TJournalWindow::ExportXlsxClick);
    ExportCsvAction = AddAction(CsvText, &TJournalWindow::ExportCsvClick);
    ExportProjectAction = AddAction(ProjectText, &TJournalWindow::ExportProjectClick);
    PrintAction = AddAction(PrintText, &TJournalWindow::PrintClick);
    OpenAsArchiveAction = AddAction(ArchiveText, &TJournalWindow::OpenAsArchiveClick);
    ProtocolAction = AddAction(ProtocolText, &TJournalWindow::ProtocolClick);
    ExportMenu = new QMenu(this);
    Titled([this] { ExportMenu->setTitle(Tr(ExportText)); });
    ExportMenu->addActions({ExportXlsxAction, ExportCsvAction, ExportProjectAction});

    Actions = new QToolBar(this);
    Actions->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Actions->addActions({StatisticsAction, ChartAction, CopyAction});
    Actions->addAction(ExportMenu->menuAction());
    if (auto* exportButton = qobject_cast<QToolButton*>(Actions->widgetForAction(ExportMenu->menuAction())))
        exportButton->setPopupMode(QToolButton::InstantPopup);
    Actions->addActions({PrintAction, OpenAsArchiveAction, ProtocolAction});

    RemoveAction = AddAction(RemoveText, &TJournalWindow::RemoveClick);
    RemoveAction->setShortcut(QKeySequence::Delete);
    RemoveAction->setShortcutContext(Qt::WidgetShortcut);
    UndoAction = AddAction(UndoText, &TJournalWindow::UndoClick);
    UndoAction->setShortcut(QKeySequence::Undo);
    UndoAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    RemoveButton = new QPushButton(this);
    UndoButton = new QPushButton(this);
    Titled([this] {
        RemoveButton->setText(Tr(RemoveText));
        UndoButton->setText(Tr(UndoText));
    });
    // Enter in a filter or in the table is no click on any of them.
    for (QPushButton* button : {SampleButton, RemoveButton, UndoButton, ResetButton})
        button->setAutoDefault(false);
    connect(RemoveButton, &QPushButton::clicked, RemoveAction, &QAction::trigger);
    connect(UndoButton, &QPushButton::clicked, UndoAction, &QAction::trigger);
    addAction(UndoAction);
    ShowUndo();

    auto* separator = new QAction(this);
    separator->setSeparator(true);
    Table->addActions({StatisticsAction, ChartAction, CopyAction, separator, ExportXlsxAction, ExportCsvAction,
                       ExportProjectAction, PrintAction, OpenAsArchiveAction});
    auto* changes = new QAction(this);
    changes->setSeparator(true);
    Table->addActions({changes, RemoveAction, UndoAction});
    addAction(CopyAction);
}

void TJournalWindow::CreateDialogs()
{
    XlsxDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    CsvDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    ProjectDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    ProtocolDialog = new TFileDialog(TFileDialog::Kind::Save, services_, this);
    XlsxDialog->OnTypeChange = [this] { ExportDialogTypeChanged(*XlsxDialog); };
}

void TJournalWindow::LayOut()
{
    auto* filters = new QGridLayout;
    filters->addWidget(TitledLabel(Material, MaterialEdit), 0, 0);
    filters->addWidget(MaterialEdit, 0, 1);
    filters->addWidget(TitledLabel(SampleLabel, SampleBox), 0, 2);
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
    filters->addWidget(ResetButton, 3, 4, 1, 2);
    Titled([this] {
        ToEdit->setAccessibleName(Tr(DaysToName));
        MaxEdit->setAccessibleName(Tr(ValueToName));
        NameQtControls(this);
    });
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 1);
    auto* counts = new QHBoxLayout;
    counts->addWidget(CountLabel);
    counts->addSpacing(fontMetrics().averageCharWidth() * 3);
    counts->addWidget(SelectionLabel, 1);
    auto* changes = new QHBoxLayout;
    changes->addStretch(1);
    changes->addWidget(SampleButton);
    changes->addWidget(RemoveButton);
    changes->addWidget(UndoButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Actions);
    layout->addWidget(Table, 1);
    layout->addLayout(counts);
    layout->addLayout(changes);
    resize(720, 520);
}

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
}

JournalFilter TJournalWindow::FilterOfEdits() const
{
    JournalFilter filter;
    if (!MaterialEdit->text().isEmpty()) {
        filter.Material = MaterialEdit->text();
        filter.MaterialPart = true;
    }
    filter.Min = NumberOf(MinEdit);
    filter.Max = NumberOf(MaxEdit);
    filter.From = FromEdit->Day();
    filter.To = ToEdit->Day();
    if (SampleBox->currentIndex() > 0)
        filter.Sample = ChosenSampleName();
    if (!TextEdit->text().isEmpty())
        filter.Text = TextEdit->text();
    return filter;
}

void TJournalWindow::ApplyFilter()
{
    filterPause_->stop();
    const JournalFilter filter = FilterOfEdits();
    // editingFinished comes again when the focus leaves an edit already applied.
    const JournalFilter& now = model_->Filter();
    if (filter.Material == now.Material && filter.Min == now.Min && filter.Max == now.Max && filter.From == now.From &&
        filter.To == now.To && filter.Sample == now.Sample && filter.Text == now.Text)
        return;
    try {
        model_->SetFilter(filter);
        ShowCounts();
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
}

// Its own changes it has shown already; an addition that brought nothing new
// changes no row; a sample made beside it changes no row either.
void TJournalWindow::FollowChange(const JournalChange& change)
{
    if (change.Through == journal_.get() || change.Journal != place_)
        return;
    if (change.Kind == JournalChangeKind::Added && change.Count.Added == 0)
        return;
    if (change.Kind == JournalChangeKind::Samples) {
        FillSamples();
        return;
    }
    FillMaterials();
    ReadAgain();
}

void TJournalWindow::ReadAgain()
{
    // A cell's editor is a child of the table's viewport.
    if (QWidget* focused = QApplication::focusWidget(); focused && Table->viewport()->isAncestorOf(focused)) {
        grewWhileEditing_ = true;
        return;
    }
    try {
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
    try {
        if (journalChanged || total_ < 0)
            total_ = journal_->Count();
        CountLabel->setText(Tr(Count).arg(model_->FilteredCount()).arg(total_));
    } catch (const JournalError& error) {
        CountLabel->clear();
        ShowFailure(error.Message());
    }
}

int TJournalWindow::SelectedRowCount() const
{
    std::set<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    return static_cast<int>(rows.size());
}

void TJournalWindow::ShowSelection()
{
    const int selected = SelectedRowCount();
    const QString says = selected > 0 ? Tr(Selected).arg(selected) : Tr(NoneSelected);
    SelectionLabel->setText(says);
    for (QAction* action : {StatisticsAction, ChartAction, CopyAction, ExportXlsxAction, ExportCsvAction,
                            ExportProjectAction, PrintAction, OpenAsArchiveAction})
        action->setToolTip(action->text().remove(QChar(0x2026)) + QStringLiteral(": ") + says);
    SampleButton->setEnabled(selected > 0);
    RemoveAction->setEnabled(selected > 0 && !journal_->ReadOnly());
    RemoveButton->setEnabled(RemoveAction->isEnabled());
}

void TJournalWindow::ShowUndo()
{
    UndoAction->setEnabled(model_->CanUndo());
    UndoButton->setEnabled(model_->CanUndo());
}

std::vector<JournalEntry> TJournalWindow::ChosenEntries() const
{
    std::set<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty()) {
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
    WithChosenTable([this](const Archive& archive, const GridData& table) { ShowStatisticsOf(archive, table, this); });
}

void TJournalWindow::ChartClick()
{
    WithChosenTable(
        [this](const Archive& archive, const GridData& table) { ShowChartOf(services_, archive, table, this); });
}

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
    WithChosenTable([this](const Archive&, const GridData& table) { PrintArchiveReport(table, this); }, true);
}

void TJournalWindow::OpenAsArchiveClick()
{
    WithChosenTable([this](const Archive& archive, const GridData& table) { emit ArchiveTableChosen(table, archive); });
}

QString TJournalWindow::ChosenSampleName() const
{
    return SampleBox->count() > 0 ? SampleBox->currentData().toString() : QString();
}

void TJournalWindow::ProtocolClick()
{
    QString name = ChosenSampleName();
    if (name.isEmpty()) {
        if (SampleBox->count() < 2) {
            services_.MessageBox(Tr(NoSamples), Tr(Title), MessageIcon::Information);
            return;
        }
        // Names shown short may meet: each is told apart by its place.
        QStringList shown;
        for (int item = 1; item < SampleBox->count(); ++item) {
            const QString text = SampleBox->itemText(item);
            shown << (shown.contains(text) ? text + QStringLiteral(" [%1]").arg(item) : text);
        }
        bool chosen = false;
        const QString item = QInputDialog::getItem(this, Tr(ProtocolText), Tr(ChooseSample), shown, 0, false, &chosen);
        if (!chosen)
            return;
        name = SampleBox->itemData(static_cast<int>(shown.indexOf(item)) + 1).toString();
    }
    SaveSampleProtocol(*ProtocolDialog, *journal_, name);
}

void TJournalWindow::SampleClick()
{
    const QString name = QInputDialog::getText(this, Tr(Title), Tr(SampleName));
    if (name.isEmpty())
        return;
    try {
        SampleOfSelection(name);
    } catch (const JournalError& error) {
        QMessageBox::warning(this, Tr(Title), error.Message());
    }
}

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

void TJournalWindow::RemoveClick()
{
    const std::vector<qint64> ids = SelectedIds();
    if (ids.empty())
        return;
    const int answer =
        services_.AskQuestion(Tr(RemoveQuestion).arg(ids.size()), Tr(Title), {Tr(RemoveText), Tr(CancelText)});
    // The question has no owner: the keys (Ctrl+Z) come back here, not to wherever it left them.
    activateWindow();
    Table->setFocus();
    if (answer != 0)
        return;
    try {
        model_->RemoveEntries(ids);
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    ShowCounts(true);
    ShowSelection();
    ShowUndo();
}

void TJournalWindow::UndoClick()
{
    if (!model_->CanUndo())
        return;
    try {
        model_->UndoRemoval();
    } catch (const JournalError& error) {
        ShowFailure(error.Message());
    }
    ShowCounts(true);
    ShowUndo();
}

// A sample of one material carries its name, as the protocol's header shows it.
int TJournalWindow::SampleOfSelection(const QString& name)
{
    JournalSample sample;
    sample.Name = name;
    std::set<QString> materials;
    std::set<int> rows;
    for (const QModelIndex& index : Table->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    for (const int row : rows)
        materials.insert(model_->Entry(row).Taken.Material);
    if (materials.size() == 1)
        sample.Material = *materials.begin();
    const int members = journal_->AddSample(sample, SelectedIds());
    if (changes_) {
        JournalChange made;
        made.Kind = JournalChangeKind::Samples;
        made.Journal = place_;
        made.Through = journal_.get();
        changes_->Announce(made);
    }
    FillSamples();
    return members;
}

// Ctrl+C in the table copies the chosen rows, not the view's current cell;
// by the key's place, so a Russian layout's Es copies too.
bool TJournalWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Table && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsTableCopyKey(key->key(), key->modifiers())) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                CopyClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A working window, not a question: a stray Escape would close it and take
// the removals it can still undo with it.
void TJournalWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
