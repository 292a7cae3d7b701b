/*
 * Shows the laboratory's details that reports print and its register of meters, both read from a
 * journal, and writes the details back. The constructor reads the details once into details_,
 * fills the edits from them, and asks once what the connected role may do with the laboratory;
 * that permission enables or disables the edits, the meter buttons and Save. The register is read
 * by FillMeters at opening and again each time a meter window is accepted. Save writes the details
 * only when they differ from details_, and shows the journal's refusal under the register. Each
 * write is announced on the notifier when there is one.
 */
#include "windows/LaboratoryWindow.h"

#include "platform/Locale.h"
#include "texts/Language.h"
#include "windows/HelpWindow.h"
#include "windows/MeterWindow.h"
#include "windows/RoleRights.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const TextPair Title = {QStringLiteral("Лаборатория"), QStringLiteral("Laboratory")};
const TextPair Details = {QStringLiteral("Сведения для протоколов"), QStringLiteral("What the reports say")};
const TextPair Name = {QStringLiteral("Наименование:"), QStringLiteral("Name:")};
const TextPair Address = {QStringLiteral("Адрес:"), QStringLiteral("Address:")};
const TextPair Accreditation = {QStringLiteral("Номер аттестата аккредитации:"),
                                QStringLiteral("Accreditation number:")};
const TextPair CheckedBy = {QStringLiteral("Проверил (Ф. И. О.):"), QStringLiteral("Checked by (name):")};
const TextPair Head = {QStringLiteral("Руководитель лаборатории:"), QStringLiteral("Head of laboratory:")};
const TextPair Method = {QStringLiteral("Метод испытаний по умолчанию:"), QStringLiteral("Default test method:")};
const TextPair Interval = {QStringLiteral("Проверка по эталону не реже чем раз в:"),
                           QStringLiteral("A reference check at least every:")};
const TextPair Days = {QStringLiteral(" дн."), QStringLiteral(" days")};
const TextPair Register = {QStringLiteral("Реестр приборов"), QStringLiteral("Register of meters")};
const TextPair Headers[] = {{QStringLiteral("Версия прибора"), QStringLiteral("Meter's version")},
                            {QStringLiteral("Зав. №"), QStringLiteral("Serial No.")},
                            {QStringLiteral("Свидетельство о поверке"), QStringLiteral("Verification certificate")},
                            {QStringLiteral("Действительно до"), QStringLiteral("Valid until")},
                            {QStringLiteral("Предел погрешности, ± %"), QStringLiteral("Error limit, ± %")}};
const TextPair AddMeter = {QStringLiteral("Добавить прибор…"), QStringLiteral("Add a meter…")};
const TextPair ChangeMeter = {QStringLiteral("Изменить…"), QStringLiteral("Change…")};
const TextPair MeterSaved = {QStringLiteral("Прибор сохраняется в журнале сразу, кнопкой «Сохранить» его окна."),
                             QStringLiteral("A meter is kept in the journal at once, by the Save of its window.")};
const TextPair Save = {QStringLiteral("Сохранить"), QStringLiteral("Save")};
const TextPair Close = {QStringLiteral("Закрыть"), QStringLiteral("Close")};

// Compares only the seven fields this window edits, so a field outside them never counts as a
// difference in accept.
bool operator==(const LaboratoryDetails& a, const LaboratoryDetails& b)
{
    return a.Name == b.Name && a.Address == b.Address && a.Accreditation == b.Accreditation &&
           a.CheckedBy == b.CheckedBy && a.Head == b.Head && a.DefaultMethod == b.DefaultMethod &&
           a.CheckIntervalDays == b.CheckIntervalDays;
}
} // namespace

// The journal is borrowed here and must outlive the window; details_ is a copy read once and is
// the baseline accept compares against.
TLaboratoryWindow::TLaboratoryWindow(Journal& journal, JournalChanges* changes, QWidget* parent)
    : QDialog(parent), journal_(&journal), changes_(changes), details_(LaboratoryOf(journal))
{
    GiveHelpPage(this, QStringLiteral("laboratory.html"));
    setObjectName(QStringLiteral("LaboratoryWindow"));
    setWindowTitle(Tr(Title));
    // Each edit is a child of this window, named so it can be found by its object name.
    const auto line = [this](const QString& text, const char* name) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    NameEdit = line(details_.Name, "NameEdit");
    // About fifty average characters wide, so the form and its group box do not open narrow.
    NameEdit->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    AddressEdit = line(details_.Address, "AddressEdit");
    AccreditationEdit = line(details_.Accreditation, "AccreditationEdit");
    CheckedByEdit = line(details_.CheckedBy, "CheckedByEdit");
    HeadEdit = line(details_.Head, "HeadEdit");
    MethodEdit = line(details_.DefaultMethod, "MethodEdit");
    IntervalEdit = new QSpinBox(this);
    IntervalEdit->setObjectName(QStringLiteral("IntervalEdit"));
    // QSpinBox clamps the stored value into this range, so a stored 0 shows as 1. Save then sees a
    // difference and writes 1 even if nothing was typed.
    IntervalEdit->setRange(1, kLongestCheckInterval);
    IntervalEdit->setSuffix(Tr(Days));
    IntervalEdit->setValue(details_.CheckIntervalDays);

    // Five columns, one per entry of Headers; FillMeters sets the row count.
    MetersTable = new QTableWidget(0, 5, this);
    MetersTable->setObjectName(QStringLiteral("MetersTable"));
    MetersTable->setAccessibleName(Tr(Register));
    QStringList headers;
    for (const TextPair& header : Headers)
        headers << Tr(header);
    MetersTable->setHorizontalHeaderLabels(headers);
    // One whole row at a time, read-only: a meter is changed only through its own window, by
    // Change… or a double click.
    MetersTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    MetersTable->setSelectionMode(QAbstractItemView::SingleSelection);
    MetersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MetersTable->verticalHeader()->hide();
    MetersTable->horizontalHeader()->setStretchLastSection(true);
    AddMeterButton = new QPushButton(Tr(AddMeter), this);
    ChangeMeterButton = new QPushButton(Tr(ChangeMeter), this);
    for (QPushButton* button : {AddMeterButton, ChangeMeterButton})
        button->setAutoDefault(false);
    connect(AddMeterButton, &QPushButton::clicked, this, [this] { AddMeterClick(); });
    connect(ChangeMeterButton, &QPushButton::clicked, this, [this] { ChangeMeterClick(); });
    // Change… is passed the role's permission and whether a row is selected, so it follows both.
    connect(MetersTable, &QTableWidget::itemSelectionChanged, this,
            [this] { ShowPermission(ChangeMeterButton, may_, !MetersTable->selectedItems().isEmpty()); });
    // Goes through ChangeMeterClick, so a double click is refused without permission just as the
    // button is.
    connect(MetersTable, &QTableWidget::cellDoubleClicked, this, [this] { ChangeMeterClick(); });
    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #b00020"));
    // Hidden until a save is refused; accept then fills and shows it.
    ProblemLabel->hide();

    auto* form = new QFormLayout;
    form->addRow(Tr(Name), NameEdit);
    form->addRow(Tr(Address), AddressEdit);
    form->addRow(Tr(Accreditation), AccreditationEdit);
    form->addRow(Tr(CheckedBy), CheckedByEdit);
    form->addRow(Tr(Head), HeadEdit);
    form->addRow(Tr(Method), MethodEdit);
    form->addRow(Tr(Interval), IntervalEdit);
    auto* details = new QGroupBox(Tr(Details), this);
    details->setLayout(form);
    auto* meterButtons = new QHBoxLayout;
    meterButtons->addWidget(AddMeterButton);
    meterButtons->addWidget(ChangeMeterButton);
    meterButtons->addStretch(1);
    auto* registerLayout = new QVBoxLayout;
    registerLayout->addWidget(MetersTable);
    registerLayout->addLayout(meterButtons);
    auto* savedAtOnce = new QLabel(Tr(MeterSaved), this);
    savedAtOnce->setWordWrap(true);
    registerLayout->addWidget(savedAtOnce);
    auto* meters = new QGroupBox(Tr(Register), this);
    meters->setLayout(registerLayout);
    auto* buttons = new QDialogButtonBox(this);
    // Save takes the accept role, so it reaches this class's accept, which can refuse to close.
    // Close rejects and drops anything typed.
    QPushButton* save = buttons->addButton(Tr(Save), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveButton"));
    buttons->addButton(Tr(Close), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TLaboratoryWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(details);
    layout->addWidget(meters, 1);
    layout->addWidget(ProblemLabel);
    layout->addWidget(buttons);
    SaveButton = save;
    // Must come before FillMeters, which reads may_ for Change…; the selection handler also reads
    // may_ each time it runs.
    may_ = PermissionOf(RightsShownIn(*journal_), JournalAction::Laboratory);
    for (QWidget* edit : std::initializer_list<QWidget*>{NameEdit, AddressEdit, AccreditationEdit, CheckedByEdit,
                                                         HeadEdit, MethodEdit, IntervalEdit, AddMeterButton, save})
        ShowPermission(edit, may_);
    FillMeters();
    resize(760, 560);
}

// The delegated constructor binds journal_ to the object the pointer holds before ownership moves
// into owned_. Only the pointer moves, so journal_ stays valid for the window's life.
TLaboratoryWindow::TLaboratoryWindow(std::unique_ptr<Journal> journal, JournalChanges* changes, QWidget* parent)
    : TLaboratoryWindow(*journal, changes, parent)
{
    owned_ = std::move(journal);
}

void TLaboratoryWindow::FillMeters()
{
    // meters_ is kept in the table's row order, so a row number indexes the meter shown on that
    // row.
    meters_ = MetersOf(*journal_);
    MetersTable->setRowCount(static_cast<int>(meters_.size()));
    for (int row = 0; row < MetersTable->rowCount(); ++row) {
        const RegisteredMeter& m = meters_[static_cast<size_t>(row)];
        // Empty when no limit is stored. Otherwise up to 15 significant digits with the locale's
        // separator, e.g. 0.5 with ',' shows "0,5".
        const QString limit =
            m.ErrorLimitPercent
                ? QString::number(*m.ErrorLimitPercent, 'g', 15).replace(QLatin1Char('.'), Formats().DecimalSeparator)
                : QString();
        const QString cells[] = {m.VersionText, m.Serial, m.Certificate,
                                 m.ValidUntil.isValid() ? FormatShortDate(m.ValidUntil) : QString(), limit};
        for (int col = 0; col < 5; ++col)
            MetersTable->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    MetersTable->resizeColumnsToContents();
    // The selection may have changed with the refill, so Change… is evaluated again.
    ShowPermission(ChangeMeterButton, may_, !MetersTable->selectedItems().isEmpty());
}

// No meter (nullopt) opens the form of a new one. The window deletes itself when closed, and
// open() returns at once, so the pointer is for the caller to watch, not to wait on. Only
// acceptance reads the register again and announces it.
TMeterWindow* TLaboratoryWindow::OpenMeter(const std::optional<RegisteredMeter>& meter)
{
    auto* window = new TMeterWindow(*journal_, meter, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QDialog::accepted, this, [this] {
        FillMeters();
        Announce();
    });
    window->open();
    return window;
}

TMeterWindow* TLaboratoryWindow::AddMeterClick()
{
    if (!may_.Allowed)
        return nullptr;
    return OpenMeter(std::nullopt);
}

TMeterWindow* TLaboratoryWindow::ChangeMeterClick()
{
    const int row = MetersTable->currentRow();
    // currentRow is -1 with no current row, and a row beyond meters_ is refused too; either gives
    // no window.
    if (row < 0 || row >= static_cast<int>(meters_.size()) || !may_.Allowed)
        return nullptr;
    return OpenMeter(meters_[static_cast<size_t>(row)]);
}

void TLaboratoryWindow::Announce()
{
    // Without a notifier nothing is announced. The change is named by the journal's location, with
    // this window as its source.
    if (changes_)
        changes_->Announce(JournalChangeKind::Laboratory, journal_->Location(), this);
}

// The edits are trimmed before comparing, so "  Lab " is saved as "Lab", and spaces alone never
// count as a change.
void TLaboratoryWindow::accept()
{
    LaboratoryDetails details;
    details.Name = NameEdit->text().trimmed();
    details.Address = AddressEdit->text().trimmed();
    details.Accreditation = AccreditationEdit->text().trimmed();
    details.CheckedBy = CheckedByEdit->text().trimmed();
    details.Head = HeadEdit->text().trimmed();
    details.DefaultMethod = MethodEdit->text().trimmed();
    details.CheckIntervalDays = IntervalEdit->value();
    // Nothing changed means no write and no announcement; the window just closes.
    if (!(details == details_)) {
        try {
            SetLaboratory(*journal_, details);
        } catch (const JournalError& error) {
            ProblemLabel->setText(error.Message());
            ProblemLabel->show();
            // On refusal the window stays open with the edits as typed. details_ is left as it
            // was, so a second Save tries the write again.
            return;
        }
        details_ = details;
        Announce();
    }
    QDialog::accept();
}
