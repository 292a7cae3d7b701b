/*
 * Shows the journal's checks in a table filtered by a meter box and a reference box, with the
 * register's warnings for today above. FillChoices fills the two boxes from the journal and keeps
 * the current choice. Fill reads the checks of that choice into checks_ and rebuilds the warnings
 * and every table row from it. Box changes and notifier changes call Fill, and a References change
 * refills the boxes first. ChartClick and ReferencesClick open child windows that delete
 * themselves on close; ChartClick takes meter and reference from the boxes or from checks_ at the
 * selected row.
 */
#include "windows/ChecksWindow.h"

#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"
#include "windows/CheckTexts.h"
#include "windows/ControlChartWindow.h"
#include "windows/HelpWindow.h"
#include "windows/ReferenceMaterialsWindow.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const TextPair Title = {QStringLiteral("Проверки по эталонам"), QStringLiteral("Reference checks")};
const TextPair MeterLabel = {QStringLiteral("Прибор:"), QStringLiteral("Meter:")};
const TextPair ReferenceLabel = {QStringLiteral("Эталон:"), QStringLiteral("Reference:")};
// The "all" item of each box carries an empty string as its data. Fill passes that on as the
// filter, and ChartClick treats it as no choice.
const TextPair All = {QStringLiteral("все"), QStringLiteral("all")};
// One header per column, in the order of Column below; the table's width and each row's cell array
// are sized from this array.
const TextPair Headers[] = {
    {QStringLiteral("Проверка"), QStringLiteral("Check")},
    {QStringLiteral("Дата"), QStringLiteral("Date")},
    {QStringLiteral("Прибор"), QStringLiteral("Meter")},
    {QStringLiteral("Эталон"), QStringLiteral("Reference")},
    {QStringLiteral("n"), QStringLiteral("n")},
    {QStringLiteral("x̄"), QStringLiteral("x̄")},
    {QStringLiteral("U_lab"), QStringLiteral("U_lab")},
    {QStringLiteral("λ_ref ± U_ref"), QStringLiteral("λ_ref ± U_ref")},
    {QStringLiteral("E_n"), QStringLiteral("E_n")},
    {QStringLiteral("Итог"), QStringLiteral("Result")},
};
const TextPair Passed = {QStringLiteral("пройдена"), QStringLiteral("passed")};
const TextPair Failed = {QStringLiteral("не пройдена"), QStringLiteral("failed")};
const TextPair ChartText = {QStringLiteral("Контрольная карта…"), QStringLiteral("Control chart…")};
const TextPair ReferencesText = {QStringLiteral("Эталоны…"), QStringLiteral("Reference materials…")};
const TextPair CloseText = {QStringLiteral("Закрыть"), QStringLiteral("Close")};
const TextPair ChooseBoth = {
    QStringLiteral("Выберите прибор и эталон (или строку проверки): контрольная карта строится для одного прибора "
                   "по одному эталону."),
    QStringLiteral("Choose a meter and a reference (or a check's row): a control chart is one meter's on one "
                   "reference.")};
const TextPair AllGood = {QStringLiteral("Приборы реестра: поверка действует, проверки в срок и пройдены."),
                          QStringLiteral("The register's meters: verified, checked in time and passed.")};
constexpr int kValueDecimals = 4;

// Column indexes the cells of a row and must keep the order of Headers. Fill also relies on Count
// to Error being consecutive for its right-aligned numeric columns.
enum Column { Name, Day, Meter, Reference, Count, Mean, Expanded, Certified, Error, Result };
} // namespace

TChecksWindow::TChecksWindow(PlatformServices& services, Journal& journal, JournalChanges* changes, QWidget* parent)
    : QDialog(parent), services_(services), journal_(journal), changes_(changes)
{
    GiveHelpPage(this, services_, QStringLiteral("checks.html"));
    setObjectName(QStringLiteral("ChecksWindow"));
    setWindowTitle(Tr(Title));
    WarningsLabel = new QLabel(this);
    WarningsLabel->setWordWrap(true);
    // Plain text, so a warning's wording is never read as markup.
    WarningsLabel->setTextFormat(Qt::PlainText);
    MeterBox = new QComboBox(this);
    MeterBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    MeterBox->setMinimumContentsLength(24);
    ReferenceBox = new QComboBox(this);
    ReferenceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ReferenceBox->setMinimumContentsLength(16);
    Table = new QTableWidget(0, static_cast<int>(std::size(Headers)), this);
    Table->setAccessibleName(windowTitle());
    QStringList headers;
    for (const TextPair& header : Headers)
        headers << Tr(header);
    Table->setHorizontalHeaderLabels(headers);
    // Rows are selected whole and one at a time, which is what ChartClick reads through
    // currentRow.
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    // Rows are 6 pixels taller than the font height.
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Table->horizontalHeader()->setStretchLastSection(true);
    ChartButton = new QPushButton(Tr(ChartText), this);
    ReferencesButton = new QPushButton(Tr(ReferencesText), this);
    CloseButton = new QPushButton(Tr(CloseText), this);
    // None of these becomes the default button, so pressing Return does not trigger a chart, the
    // references window or closing.
    for (QPushButton* button : {ChartButton, ReferencesButton, CloseButton})
        button->setAutoDefault(false);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(Tr(MeterLabel), this));
    choices->addWidget(MeterBox, 2);
    choices->addWidget(new QLabel(Tr(ReferenceLabel), this));
    choices->addWidget(ReferenceBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ChartButton);
    buttons->addWidget(ReferencesButton);
    buttons->addStretch(1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WarningsLabel);
    layout->addLayout(choices);
    layout->addWidget(Table, 1);
    layout->addLayout(buttons);

    // Boxes are filled and the table drawn once before the signals are connected, so this first
    // fill does not also run Fill through currentIndexChanged.
    FillChoices();
    Fill();
    connect(MeterBox, &QComboBox::currentIndexChanged, this, &TChecksWindow::Fill);
    connect(ReferenceBox, &QComboBox::currentIndexChanged, this, &TChecksWindow::Fill);
    // Double-click and the chart button share ChartClick; the window it returns is not needed
    // here.
    connect(Table, &QTableWidget::cellDoubleClicked, this, [this] { ChartClick(); });
    connect(ChartButton, &QPushButton::clicked, this, [this] { ChartClick(); });
    connect(ReferencesButton, &QPushButton::clicked, this, [this] { ReferencesClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    // Connected only when a notifier was given.
    if (changes_)
        connect(changes_, &JournalChanges::Changed, this, &TChecksWindow::FollowChange);
    resize(1000, 520);
}

TChecksWindow::~TChecksWindow()
{
    // Disconnects the notifier's signals from this window; through the QPointer the test is false
    // when the notifier was destroyed first.
    if (changes_)
        changes_->disconnect(this);
}

void TChecksWindow::FillChoices()
{
    // The current data is saved first, since clear empties the boxes and loses the choice.
    const QString meter = MeterBox->currentData().toString();
    const QString reference = ReferenceBox->currentData().toString();
    // Signals are blocked while the boxes are cleared and refilled, so no intermediate index
    // change runs Fill; both callers run Fill themselves afterwards.
    const QSignalBlocker quietMeters(MeterBox);
    const QSignalBlocker quietReferences(ReferenceBox);
    MeterBox->clear();
    ReferenceBox->clear();
    MeterBox->addItem(Tr(All), QString());
    ReferenceBox->addItem(Tr(All), QString());
    // If the journal throws, the box is shown, and each combo keeps "all" plus whatever was added
    // before the throw.
    try {
        for (const RegisteredMeter& m : MetersOf(journal_))
            MeterBox->addItem(m.Serial.isEmpty() ? m.VersionText
                                                 : QStringLiteral("%1 (№ %2)").arg(m.VersionText, m.Serial),
                              m.VersionText);
        for (const ReferenceMaterial& r : ReferenceMaterialsOf(journal_))
            ReferenceBox->addItem(r.Name, r.Name);
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(Title), MessageIcon::Error);
    }
    // The earlier choice comes back by its data; if it is no longer listed, findData gives -1 and
    // std::max falls back to index 0, "all". On the first call both boxes start empty, so the
    // saved data is empty and "all" is chosen.
    MeterBox->setCurrentIndex(std::max(0, MeterBox->findData(meter)));
    ReferenceBox->setCurrentIndex(std::max(0, ReferenceBox->findData(reference)));
}

void TChecksWindow::Fill()
{
    QStringList warnings;
    try {
        // The filter pairs the meter's version and the reference's name from the boxes, empty for
        // "all". The warnings cover the whole register as of today, whatever the boxes say.
        checks_ = ChecksOf(journal_, {MeterBox->currentData().toString(), ReferenceBox->currentData().toString()});
        for (const CheckWarning& warning : MeterCheckWarnings(journal_, QDate::currentDate()))
            warnings << CheckWarningText(warning, Lang);
    } catch (const JournalError& error) {
        // On failure the table is emptied rather than left showing checks of another choice.
        checks_.clear();
        services_.MessageBox(error.Message(), Tr(Title), MessageIcon::Error);
    }
    WarningsLabel->setText(warnings.isEmpty() ? Tr(AllGood) : warnings.join(QLatin1Char('\n')));
    // The red colour marks the label only while there are warnings; an empty style sheet restores
    // the default look.
    WarningsLabel->setStyleSheet(warnings.isEmpty() ? QString() : QStringLiteral("color: #b22222;"));
    // The row count comes from checks_, and each row is built from checks_ at the same index,
    // which ChartClick later reads back through currentRow.
    Table->setRowCount(static_cast<int>(checks_.size()));
    for (int row = 0; row < Table->rowCount(); ++row) {
        const CheckRun& check = checks_[static_cast<std::size_t>(row)];
        const UncertaintyBudget& lab = check.Figures.Lab;
        const bool budget = lab.State == UncertaintyState::Budget;
        QString cells[std::size(Headers)];
        cells[Name] = check.Sample.Name;
        // A check without measurements leaves the date and mean blank. U_lab appears only with a
        // full budget, and E_n shows a dash when none was worked out.
        cells[Day] = check.Measured() ? FormatShortDate(check.Last.date()) : QString();
        cells[Meter] = check.Meter.VersionText;
        cells[Reference] = check.Reference.Name;
        cells[Count] = QString::number(check.Values.size());
        cells[Mean] = check.Measured() ? FormatFixed(*lab.Figures.Mean, kValueDecimals) : QString();
        cells[Expanded] = budget ? FormatFixed(lab.Expanded, 5) : QString();
        cells[Certified] = FormatFixed(check.Reference.CertifiedValue, kValueDecimals) + QStringLiteral(" ± ") +
                           FormatFixed(check.Reference.ExpandedUncertainty, kValueDecimals);
        cells[Error] = check.Figures.Error.Value ? FormatFixed(*check.Figures.Error.Value, 2) : QStringLiteral("—");
        cells[Result] = Tr(check.Passed() ? Passed : Failed);
        // Each cell gets a new item with the full figures line as its tooltip, so hovering
        // anywhere in a row shows that check's budget. Count to Error are right-aligned, and a
        // failed result is drawn in red.
        for (int col = 0; col < static_cast<int>(std::size(cells)); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setToolTip(CheckFiguresText(check));
            if (col >= Count && col <= Error)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (col == Result && !check.Passed())
                item->setForeground(QColor(0xb2, 0x22, 0x22));
            Table->setItem(row, col, item);
        }
    }
    // Columns are sized to the new contents after every fill.
    Table->resizeColumnsToContents();
}

void TChecksWindow::FollowChange(const JournalChange& change)
{
    // Changes of other journals are ignored by comparing places worked out from each journal's
    // location.
    if (change.Journal != JournalChanges::PlaceOf(journal_.Location()))
        return;
    // A References change may add or remove a reference, so the boxes are refilled before the
    // table; any other kind only reloads the table.
    if (change.Kind == JournalChangeKind::References)
        FillChoices();
    Fill();
}

TControlChartWindow* TChecksWindow::ChartClick()
{
    QString meter = MeterBox->currentData().toString();
    QString reference = ReferenceBox->currentData().toString();
    const int row = Table->currentRow();
    // Where either box says "all", both names come from the selected check's row. For example, a
    // chosen meter with reference "all" and a row selected gives that row's meter and reference.
    // The range test covers no selection (-1) and a row outside checks_.
    if ((meter.isEmpty() || reference.isEmpty()) && row >= 0 && row < static_cast<int>(checks_.size())) {
        meter = checks_[static_cast<std::size_t>(row)].Meter.VersionText;
        reference = checks_[static_cast<std::size_t>(row)].Reference.Name;
    }
    // Still missing one, e.g. "all" chosen and no row selected: a box explains and no chart opens.
    if (meter.isEmpty() || reference.isEmpty()) {
        services_.MessageBox(Tr(ChooseBoth), Tr(Title), MessageIcon::Information);
        return nullptr;
    }
    try {
        // The chart window is a child of this one and deletes itself when closed. A JournalError
        // from ControlChartOfChecks is shown instead, and nullptr is returned.
        auto* window = new TControlChartWindow(services_, ControlChartOfChecks(journal_, meter, reference), this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(Title), MessageIcon::Error);
        return nullptr;
    }
}

TReferenceMaterialsWindow* TChecksWindow::ReferencesClick()
{
    // The reference materials' window gets the same notifier, possibly null, and deletes itself on
    // close.
    auto* window = new TReferenceMaterialsWindow(services_, journal_, changes_, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}
