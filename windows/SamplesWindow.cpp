/*
 * Lists every sample the journal gives a result for, one row each, and shows the chosen row's
 * figures, statement, meter, Grubbs check and exclusions below. Fill rebuilds results_ and the
 * table from the journal and keeps the chosen sample chosen by name. ShowChosen fills the details
 * from results_ at the selected row, so it relies on rows and results_ matching one to one.
 * Editing opens a sample form. A save, or a change on the same journal announced elsewhere,
 * refills the list.
 */
#include "windows/SamplesWindow.h"

#include "output/statistics/SampleFiguresText.h"
#include "output/statistics/StatisticsText.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"
#include "texts/MainTexts.h"
#include "windows/HelpWindow.h"
#include "windows/RoleRights.h"
#include "windows/SampleWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const TextPair Title = {QStringLiteral("Образцы"), QStringLiteral("Samples")};
const TextPair Headers[] = {{QStringLiteral("Образец"), QStringLiteral("Sample")},
                            {QStringLiteral("Шифр"), QStringLiteral("Sample ID")},
                            {QStringLiteral("Материал"), QStringLiteral("Material")},
                            {QStringLiteral("Поступил"), QStringLiteral("Received")},
                            {QStringLiteral("Испытан"), QStringLiteral("Tested")},
                            {QStringLiteral("n"), QStringLiteral("n")},
                            {QStringLiteral("x̄, Вт/(м·К)"), QStringLiteral("x̄, W/(m·K)")},
                            {QStringLiteral("U, Вт/(м·К)"), QStringLiteral("U, W/(m·K)")},
                            {QStringLiteral("Отметки"), QStringLiteral("Marks")}};
const TextPair FigureHeaders[] = {{QStringLiteral("Величина"), QStringLiteral("Figure")},
                                  {QStringLiteral("Значение"), QStringLiteral("Value")}};
const TextPair FiguresName = {QStringLiteral("Результаты образца"), QStringLiteral("The sample's results")};
const TextPair Edit = {QStringLiteral("Изменить…"), QStringLiteral("Change…")};
const TextPair Show = {QStringLiteral("Показать в журнале"), QStringLiteral("Show in the journal")};
// %1 the number of measurements excluded.
const TextPair ExcludedCount = {QStringLiteral("исключено: %1"), QStringLiteral("excluded: %1")};
const TextPair NoExclusions = {QStringLiteral("Исключённых из расчёта измерений нет."),
                               QStringLiteral("No measurement is excluded from the figures.")};
// %1 the journal's number, %2 the meter's record number, %3 the moment, %4 the value.
const TextPair ExcludedMeasurement = {QStringLiteral("№ %1 (запись %2, %3, %4): %5"),
                                      QStringLiteral("No. %1 (record %2, %3, %4): %5")};
const TextPair Days = {QStringLiteral("%1 — %2"), QStringLiteral("%1 to %2")};

// Empty when no test day is known; one day when first and last agree, else the range.
QString DaysText(const SampleResult& r)
{
    if (!r.FirstTestDay.isValid())
        return {};
    if (r.FirstTestDay == r.LastTestDay)
        return FormatShortDate(r.FirstTestDay);
    return Tr(Days).arg(FormatShortDate(r.FirstTestDay), FormatShortDate(r.LastTestDay));
}

// The Grubbs verdict with GrubbsId, then the exclusion count, joined by semicolons: a verdict and
// two exclusions give «<verdict>: № 17; excluded: 2».
QString MarksText(const SampleResult& r)
{
    QStringList marks;
    if (const QString verdict = GrubbsVerdictText(r.Grubbs); !verdict.isEmpty())
        marks << QStringLiteral("%1: № %2").arg(verdict).arg(r.GrubbsId);
    if (!r.Exclusions.empty())
        marks << Tr(ExcludedCount).arg(r.Exclusions.size());
    return marks.join(QStringLiteral("; "));
}

// Cells are read-only through the tables' edit triggers; numbers are right-aligned so their digits
// line up.
QTableWidgetItem* Item(const QString& text, bool number = false)
{
    auto* item = new QTableWidgetItem(text);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}
} // namespace

TSamplesWindow::TSamplesWindow(PlatformServices& services, Journal& journal, JournalChanges* changes, QWidget* parent)
    : QDialog(parent), services_(services), journal_(journal), changes_(changes),
      place_(JournalChanges::PlaceOf(journal.Location())),
      may_(PermissionOf(RightsShownIn(journal), JournalAction::Samples))
{
    GiveHelpPage(this, services_, QStringLiteral("samples.html"));
    setObjectName(QStringLiteral("SamplesWindow"));
    setWindowTitle(Tr(Title));
    SamplesTable = new QTableWidget(0, ColumnCount, this);
    SamplesTable->setObjectName(QStringLiteral("SamplesTable"));
    SamplesTable->setAccessibleName(Tr(Title));
    QStringList headers;
    for (const TextPair& header : Headers)
        headers << Tr(header);
    SamplesTable->setHorizontalHeaderLabels(headers);
    SamplesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    SamplesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    SamplesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SamplesTable->verticalHeader()->hide();
    SamplesTable->horizontalHeader()->setStretchLastSection(true);
    FiguresTable = new QTableWidget(0, 2, this);
    FiguresTable->setObjectName(QStringLiteral("FiguresTable"));
    FiguresTable->setAccessibleName(Tr(FiguresName));
    FiguresTable->setHorizontalHeaderLabels({Tr(FigureHeaders[0]), Tr(FigureHeaders[1])});
    FiguresTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FiguresTable->verticalHeader()->hide();
    FiguresTable->horizontalHeader()->setStretchLastSection(true);
    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    StatementLabel = label("StatementLabel");
    QFont bold = StatementLabel->font();
    bold.setBold(true);
    StatementLabel->setFont(bold);
    MeterLabel = label("MeterLabel");
    GrubbsLabel = label("GrubbsLabel");
    ExclusionsLabel = label("ExclusionsLabel");
    EditButton = new QPushButton(Tr(Edit), this);
    ShowButton = new QPushButton(Tr(Show), this);
    // Not auto-default, so Enter in the dialog does not trigger them as the default button.
    for (QPushButton* button : {EditButton, ShowButton})
        button->setAutoDefault(false);
    connect(EditButton, &QPushButton::clicked, this, [this] { EditClick(); });
    // Show asks for a sample only when one is chosen.
    connect(ShowButton, &QPushButton::clicked, this, [this] {
        if (!ChosenName().isEmpty())
            emit ShowInJournal(ChosenName());
    });
    connect(SamplesTable, &QTableWidget::itemSelectionChanged, this, &TSamplesWindow::ShowChosen);
    // A double click edits like the button, and EditClick checks the right itself.
    connect(SamplesTable, &QTableWidget::cellDoubleClicked, this, [this] { EditClick(); });

    auto* details = new QWidget(this);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(StatementLabel);
    detailsLayout->addWidget(FiguresTable, 1);
    detailsLayout->addWidget(MeterLabel);
    detailsLayout->addWidget(GrubbsLabel);
    detailsLayout->addWidget(ExclusionsLabel);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(SamplesTable);
    split->addWidget(details);
    // The details get twice the table's share of the height.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(EditButton);
    buttons->addWidget(ShowButton);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    // Without a notifier the list refreshes only after its own edits.
    if (changes_)
        connect(changes_, &JournalChanges::Changed, this, &TSamplesWindow::FollowChange);
    // Filled once the layout and the right are in place.
    Fill();
    resize(820, 680);
}

void TSamplesWindow::Fill()
{
    // The chosen name is read before results_ is cleared, so the same sample can be chosen again
    // after the rebuild.
    const QString chosen = ChosenName();
    results_.clear();
    try {
        // A sample without a result is left out. On a journal error the message is shown, and the
        // samples read so far are still listed.
        for (const JournalSampleFigures& item : journal_.Samples())
            if (std::optional<SampleResult> result = SampleResultOf(journal_, item.Sample.Name))
                results_.push_back(std::move(*result));
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(MainTexts.Error), MessageIcon::Error);
    }
    // Selection signals are held until Fill returns, so ShowChosen runs once, below, rather than
    // for each row rebuilt or selected.
    const QSignalBlocker quiet(SamplesTable);
    SamplesTable->setRowCount(static_cast<int>(results_.size()));
    const QChar separator = Formats().DecimalSeparator;
    for (int row = 0; row < SamplesTable->rowCount(); ++row) {
        const SampleResult& r = results_[static_cast<size_t>(row)];
        const JournalSample& s = r.Sample;
        const ValueSetFigures& f = r.Budget.Figures;
        // The expanded uncertainty shows only when the budget state is Budget; otherwise
        // SignificantText gets no value.
        const bool budget = r.Budget.State == UncertaintyState::Budget;
        SamplesTable->setItem(row, NameColumn, Item(s.Name));
        SamplesTable->setItem(row, SampleIdColumn, Item(s.SampleId));
        SamplesTable->setItem(row, MaterialColumn, Item(s.Material));
        SamplesTable->setItem(row, ReceivedColumn,
                              Item(s.Received.isValid() ? FormatShortDate(s.Received) : QString()));
        SamplesTable->setItem(row, TestedColumn, Item(DaysText(r)));
        SamplesTable->setItem(row, CountColumn, Item(QString::number(f.Count), true));
        // The mean is shown to four decimals, else the no-figure text; the expanded value is shown
        // to three significant digits.
        SamplesTable->setItem(row, MeanColumn, Item(f.Mean ? DecimalText(*f.Mean, 4, separator) : kNoFigureText, true));
        SamplesTable->setItem(
            row, ExpandedColumn,
            Item(SignificantText(budget ? std::optional<double>(r.Budget.Expanded) : std::nullopt, 3, separator),
                 true));
        SamplesTable->setItem(row, MarksColumn, Item(MarksText(r)));
    }
    SamplesTable->resizeColumnsToContents();
    Choose(chosen);
    // When no row is current after Choose, the first row is selected if there is one.
    if (SamplesTable->currentRow() < 0 && !results_.empty())
        SamplesTable->selectRow(0);
    ShowChosen();
}

// Selects the row whose sample has that name; an unknown or empty name changes nothing.
void TSamplesWindow::Choose(const QString& name)
{
    for (int row = 0; row < static_cast<int>(results_.size()); ++row)
        if (results_[static_cast<size_t>(row)].Sample.Name == name)
            SamplesTable->selectRow(row);
}

QString TSamplesWindow::ChosenName() const
{
    const int row = SamplesTable->currentRow();
    // A current row alone is not enough, since it can stay set with no selection, and then nothing
    // counts as chosen.
    if (row < 0 || row >= static_cast<int>(results_.size()) || SamplesTable->selectedItems().isEmpty())
        return {};
    return results_[static_cast<size_t>(row)].Sample.Name;
}

void TSamplesWindow::ShowChosen()
{
    // Same test as ChosenName: no selection means no row.
    const int row = SamplesTable->selectedItems().isEmpty() ? -1 : SamplesTable->currentRow();
    const bool chosen = row >= 0 && row < static_cast<int>(results_.size());
    // Edit needs both a chosen row and the right, and its tip says why when the right is missing;
    // Show needs only the row.
    ShowPermission(EditButton, may_, chosen);
    ShowButton->setEnabled(chosen);
    // The details are cleared first, so no earlier sample's figures stay when nothing is chosen.
    FiguresTable->setRowCount(0);
    for (QLabel* label : {StatementLabel, MeterLabel, GrubbsLabel, ExclusionsLabel})
        label->clear();
    if (!chosen)
        return;
    const SampleResult& r = results_[static_cast<size_t>(row)];
    const QChar separator = Formats().DecimalSeparator;
    const std::vector<FigureLine> lines = SampleFigureLines(r, separator);
    FiguresTable->setRowCount(static_cast<int>(lines.size()));
    for (int i = 0; i < FiguresTable->rowCount(); ++i) {
        FiguresTable->setItem(i, 0, Item(lines[static_cast<size_t>(i)].Label));
        FiguresTable->setItem(i, 1, Item(lines[static_cast<size_t>(i)].Value, true));
    }
    FiguresTable->resizeColumnToContents(0);
    StatementLabel->setText(SampleStatementText(r, separator));
    MeterLabel->setText(SampleMeterText(r));
    // The measurement number follows the Grubbs text only when there is a verdict.
    QString grubbs = GrubbsText(r.Grubbs, separator);
    if (!GrubbsVerdictText(r.Grubbs).isEmpty())
        grubbs += QStringLiteral(" (№ %1)").arg(r.GrubbsId);
    GrubbsLabel->setText(grubbs);
    QStringList excluded;
    // Each exclusion is matched to its member by id and listed with its number, record, moment,
    // value and ExclusionText. An exclusion matching no member lists nothing.
    for (const SampleExclusion& e : r.Exclusions)
        for (const JournalEntry& entry : r.Members)
            if (entry.Id == e.MeasurementId)
                excluded << Tr(ExcludedMeasurement)
                                .arg(entry.Id)
                                .arg(entry.Taken.RecordNumber)
                                .arg(DateTimeToStr(QDateTime(entry.Taken.Date, entry.Taken.Time)),
                                     DecimalText(entry.Taken.Value, 4, separator), ExclusionText(e));
    ExclusionsLabel->setText(excluded.isEmpty() ? Tr(NoExclusions) : excluded.join(QLatin1Char('\n')));
}

TSampleWindow* TSamplesWindow::EditClick()
{
    const int row = SamplesTable->currentRow();
    // Nothing opens without a chosen sample and the right to change samples; the form is given
    // that row's sample.
    if (ChosenName().isEmpty() || !may_.Allowed)
        return nullptr;
    auto* form = new TSampleWindow(journal_, results_[static_cast<size_t>(row)].Sample, changes_, this);
    // The form deletes itself on close. open shows it window-modal and returns at once, so the
    // form is returned while still open.
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &TSampleWindow::Saved, this, [this](const QString& name) {
        // After a save the list is rebuilt and the saved name chosen. A renamed sample is not
        // found by the old name Fill looks for, and Choose(name) then picks its new row.
        Fill();
        Choose(name);
    });
    form->open();
    return form;
}

void TSamplesWindow::FollowChange(const JournalChange& change)
{
    // Changes to another journal, or ones announced through this window, are ignored; an addition
    // that added nothing leaves the list as it is.
    if (change.Journal != place_ || change.Through == this)
        return;
    if (change.Kind == JournalChangeKind::Added && change.Count.Added == 0)
        return;
    Fill();
}
