/*
 * Shows the journal's reference materials in a read-only, single-selection table above an edit
 * form, and writes the form back through the journal. Fill reads the list into materials_ and the
 * table. Selecting a row copies that material into the form through ShowRow, and each keystroke in
 * the name relabels the save button through ShowSaveText. SaveClick builds a material from the
 * form, adds it or changes it by name, announces the change, re-reads the list and reselects the
 * row. The laboratory permission is read once in the constructor and disables every editing
 * control for those without it.
 */
#include "windows/ReferenceMaterialsWindow.h"

#include "journal/JournalChecks.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"
#include "windows/CheckTexts.h"
#include "windows/HelpWindow.h"
#include "windows/RoleRights.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace {
const TextPair Title = {QStringLiteral("Эталоны"), QStringLiteral("Reference materials")};
const TextPair Headers[] = {
    {QStringLiteral("Эталон"), QStringLiteral("Reference")},
    {QStringLiteral("λ, Вт/(м·К)"), QStringLiteral("λ, W/(m·K)")},
    {QStringLiteral("U (k = 2)"), QStringLiteral("U (k = 2)")},
    {QStringLiteral("Сертификат"), QStringLiteral("Certificate")},
    {QStringLiteral("Действителен до"), QStringLiteral("Valid until")},
};
const TextPair NameLabel = {QStringLiteral("Название:"), QStringLiteral("Name:")};
const TextPair ValueLabel = {QStringLiteral("Аттестованное значение λ, Вт/(м·К):"),
                             QStringLiteral("Certified value λ, W/(m·K):")};
const TextPair UncertaintyLabel = {QStringLiteral("Расширенная неопределённость U (k = 2), Вт/(м·К):"),
                                   QStringLiteral("Expanded uncertainty U (k = 2), W/(m·K):")};
const TextPair CertificateLabel = {QStringLiteral("Сертификат:"), QStringLiteral("Certificate:")};
const TextPair ValidUntilLabel = {QStringLiteral("Действителен до (включительно):"),
                                  QStringLiteral("Valid until (inclusive):")};
const TextPair Add = {QStringLiteral("Добавить"), QStringLiteral("Add")};
const TextPair Change = {QStringLiteral("Сохранить изменения"), QStringLiteral("Save changes")};
const TextPair Close = {QStringLiteral("Закрыть"), QStringLiteral("Close")};
// %1 the name.
const TextPair Added = {QStringLiteral("Эталон «%1» добавлен."), QStringLiteral("Reference '%1' added.")};
const TextPair Changed = {QStringLiteral("Эталон «%1» изменён."), QStringLiteral("Reference '%1' changed.")};

// Used in the table and in the form alike, so a value copied from a row into the form keeps the
// precision it was shown with.
constexpr int kValueDecimals = 4;

} // namespace

TReferenceMaterialsWindow::TReferenceMaterialsWindow(PlatformServices& services, Journal& journal,
                                                     JournalChanges* changes, QWidget* parent)
    : QDialog(parent), services_(services), journal_(journal), changes_(changes)
{
    GiveHelpPage(this, services_, QStringLiteral("checks.html"));
    setObjectName(QStringLiteral("ReferenceMaterialsWindow"));
    setWindowTitle(Tr(Title));
    // One column per header; a header added to Headers needs a matching cell in Fill's row.
    Table = new QTableWidget(0, static_cast<int>(std::size(Headers)), this);
    Table->setAccessibleName(windowTitle());
    QStringList headers;
    for (const TextPair& header : Headers)
        headers << Tr(header);
    Table->setHorizontalHeaderLabels(headers);
    // Cells are never edited in place: changes go through the form, and Fill rebuilds the table
    // from the journal.
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->verticalHeader()->hide();
    // Row height follows the font: one text line plus 6 pixels.
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Table->horizontalHeader()->setStretchLastSection(true);
    NameEdit = new QLineEdit(this);
    ValueEdit = new QLineEdit(this);
    UncertaintyEdit = new QLineEdit(this);
    CertificateEdit = new QLineEdit(this);
    // A tick for the day rather than a "none" shown at the date edit's
    // lowest date: typed over, such a text would mix with the digits.
    ValidUntilGiven = new QCheckBox(Tr(ValidUntilLabel), this);
    // A year ahead is only the date offered when the box is ticked for a material that had none;
    // ShowRow overwrites it for a material with a date.
    ValidUntilEdit = new QDateEdit(QDate::currentDate().addYears(1), this);
    ValidUntilEdit->setDisplayFormat(Formats().ShortDateFormat);
    ValidUntilEdit->setCalendarPopup(true);
    // Stays disabled until the box is ticked and the permission allows it.
    ValidUntilEdit->setEnabled(false);
    // The tick beside it is no label a screen reader would take its name from.
    ValidUntilEdit->setAccessibleName(Tr(ValidUntilLabel).chopped(1));
    connect(ValidUntilGiven, &QCheckBox::toggled, ValidUntilEdit,
            [this](bool given) { ValidUntilEdit->setEnabled(given && may_.Allowed); });
    SaveButton = new QPushButton(this);
    CloseButton = new QPushButton(Tr(Close), this);
    StatusLabel = new QLabel(this);
    // Neither button is auto-default, so Enter in a field neither saves nor closes the window.
    SaveButton->setAutoDefault(false);
    CloseButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(Tr(NameLabel), NameEdit);
    form->addRow(Tr(ValueLabel), ValueEdit);
    form->addRow(Tr(UncertaintyLabel), UncertaintyEdit);
    form->addRow(Tr(CertificateLabel), CertificateEdit);
    form->addRow(ValidUntilGiven, ValidUntilEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SaveButton);
    buttons->addWidget(StatusLabel, 1);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Table, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Only the new row is used; a row of -1, when no cell is current, is rejected by ShowRow's
    // range check.
    connect(Table, &QTableWidget::currentCellChanged, this, [this](int row) { ShowRow(row); });
    // Relabels the button on each keystroke, so it shows whether saving will add or change.
    connect(NameEdit, &QLineEdit::textChanged, this, &TReferenceMaterialsWindow::ShowSaveText);
    connect(SaveButton, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    // The reference materials are the head of laboratory's to change; everyone reads them.
    may_ = PermissionOf(RightsShownIn(journal_), JournalAction::Laboratory);
    // Every control that could alter a material takes the permission; the table and Close stay
    // usable for reading.
    for (QWidget* control : std::initializer_list<QWidget*>{NameEdit, ValueEdit, UncertaintyEdit, CertificateEdit,
                                                            ValidUntilGiven, SaveButton})
        ShowPermission(control, may_);
    // The status line starts with the permission's Why text.
    StatusLabel->setText(may_.Why);
    Fill();
    ShowSaveText();
    resize(760, 480);
}

void TReferenceMaterialsWindow::Fill()
{
    try {
        // A failed read leaves an empty list rather than the previous rows, shown after the error
        // box.
        materials_ = ReferenceMaterialsOf(journal_);
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(Title), MessageIcon::Error);
        materials_.clear();
    }
    // Blocking the table's signals keeps currentCellChanged from firing during the rebuild and
    // overwriting the form through ShowRow.
    const QSignalBlocker quiet(Table);
    Table->setRowCount(static_cast<int>(materials_.size()));
    for (int row = 0; row < Table->rowCount(); ++row) {
        const ReferenceMaterial& m = materials_[static_cast<std::size_t>(row)];
        // Cells follow the Headers order; a material without a valid date gets an empty last cell.
        const QString cells[] = {m.Name, FormatFixed(m.CertifiedValue, kValueDecimals),
                                 FormatFixed(m.ExpandedUncertainty, kValueDecimals), m.Certificate,
                                 m.ValidUntil.isValid() ? FormatShortDate(m.ValidUntil) : QString()};
        for (int col = 0; col < static_cast<int>(std::size(cells)); ++col)
            Table->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    Table->resizeColumnsToContents();
    ShowSaveText();
}

void TReferenceMaterialsWindow::ShowRow(int row)
{
    // Rejects -1, sent when the current cell is cleared, and any row past the list.
    if (row < 0 || row >= static_cast<int>(materials_.size()))
        return;
    const ReferenceMaterial& m = materials_[static_cast<std::size_t>(row)];
    NameEdit->setText(m.Name);
    ValueEdit->setText(FormatFixed(m.CertifiedValue, kValueDecimals));
    UncertaintyEdit->setText(FormatFixed(m.ExpandedUncertainty, kValueDecimals));
    CertificateEdit->setText(m.Certificate);
    // A material without a date unticks the box; the toggled handler then disables the date edit,
    // which keeps its old date.
    ValidUntilGiven->setChecked(m.ValidUntil.isValid());
    if (m.ValidUntil.isValid())
        ValidUntilEdit->setDate(m.ValidUntil);
}

void TReferenceMaterialsWindow::ShowSaveText()
{
    // Compares the raw, untrimmed text, exactly as SaveClick compares the name FormMaterial takes,
    // so the label always predicts what saving will do.
    const bool known = std::any_of(materials_.begin(), materials_.end(),
                                   [this](const ReferenceMaterial& m) { return m.Name == NameEdit->text(); });
    SaveButton->setText(Tr(known ? Change : Add));
}

ReferenceMaterial TReferenceMaterialsWindow::FormMaterial() const
{
    ReferenceMaterial m;
    m.Name = NameEdit->text();
    // An empty or unreadable entry becomes NaN rather than zero, so it stays distinct from a typed
    // 0.
    constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
    m.CertifiedValue = TypedNumber(ValueEdit->text()).value_or(kNoNumber);
    m.ExpandedUncertainty = TypedNumber(UncertaintyEdit->text()).value_or(kNoNumber);
    // The certificate is trimmed but the name is not: the name must match a stored one exactly to
    // be changed rather than added.
    m.Certificate = CertificateEdit->text().trimmed();
    // An unticked box gives a null date, which Fill shows as an empty cell.
    m.ValidUntil = ValidUntilGiven->isChecked() ? ValidUntilEdit->date() : QDate();
    return m;
}

bool TReferenceMaterialsWindow::SaveClick()
{
    // Checked again because SaveClick is public and can be called without the disabled button.
    if (!may_.Allowed)
        return false;
    const ReferenceMaterial material = FormMaterial();
    // The name decides: a known name is a change, any other an addition, so editing the name of a
    // selected material adds a new one and leaves the old one as it was.
    const bool known = std::any_of(materials_.begin(), materials_.end(),
                                   [&](const ReferenceMaterial& m) { return m.Name == material.Name; });
    try {
        if (known)
            ChangeReferenceMaterial(journal_, material);
        else
            AddReferenceMaterial(journal_, material);
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(Title), MessageIcon::Error);
        return false;
    }
    // Listeners hear only of successful writes; the change carries the journal's place and the
    // journal object it went through.
    if (changes_) {
        JournalChange made;
        made.Kind = JournalChangeKind::References;
        made.Journal = JournalChanges::PlaceOf(journal_.Location());
        made.Through = &journal_;
        changes_->Announce(made);
    }
    // Re-reading from the journal rather than patching materials_ shows the list as the journal
    // now holds it.
    Fill();
    // Finds the saved material's row by name, since its position may differ after the re-read.
    for (int row = 0; row < Table->rowCount(); ++row)
        if (materials_[static_cast<std::size_t>(row)].Name == material.Name)
            Table->selectRow(row);
    // Overwrites the permission text from the constructor with what this save did.
    StatusLabel->setText(Tr(known ? Changed : Added).arg(material.Name));
    return true;
}
