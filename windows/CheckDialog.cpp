/*
 * Builds the dialog that turns the journal window's chosen measurements into one check. The
 * constructor reads the journal's reference materials and register of meters into two combo boxes.
 * It works out the measurements' date span and the single meter they name, and lays out the form.
 * It sets ready_ only when permission, references and meters are all present. accept reads the
 * form into a NewCheck, hands it with the measurement ids to AddCheck, announces the new sample
 * through the notifier and shows the result; it does nothing until the constructor has set ready_.
 */
#include "windows/CheckDialog.h"

#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "texts/Language.h"
#include "windows/CheckTexts.h"
#include "windows/HelpWindow.h"
#include "windows/RoleRights.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace {
// Each TextPair holds the Russian wording, then the English one; the dialog's own texts all go
// through Tr with one of these.
const TextPair Title = {QStringLiteral("Проверка по эталону"), QStringLiteral("Check against a reference")};
const TextPair NameLabel = {QStringLiteral("Название проверки:"), QStringLiteral("Name of the check:")};
const TextPair ReferenceLabel = {QStringLiteral("Эталон:"), QStringLiteral("Reference:")};
const TextPair MeterLabel = {QStringLiteral("Прибор из реестра:"), QStringLiteral("Meter of the register:")};
const TextPair OperatorLabel = {QStringLiteral("Выполнил:"), QStringLiteral("Made by:")};
const TextPair NotesLabel = {QStringLiteral("Примечание:"), QStringLiteral("Notes:")};
// %1 the count, %2 the first day, %3 the last.
const TextPair MeasurementsText = {QStringLiteral("Измерений: %1, с %2 по %3"),
                                   QStringLiteral("Measurements: %1, from %2 to %3")};
// %1 the day.
const TextPair DefaultName = {QStringLiteral("Проверка %1"), QStringLiteral("Check %1")};
const TextPair NoReferences = {
    QStringLiteral("В журнале нет ни одного эталона: добавьте его в окне «Эталоны…»."),
    QStringLiteral("The journal has no reference material: add one in the window \"Reference materials…\".")};
const TextPair NoMeters = {
    QStringLiteral("В реестре приборов лаборатории нет ни одного прибора: внесите прибор в реестр."),
    QStringLiteral("The laboratory's register of meters holds no meter: register the meter first.")};
// %1 the check, %2 its figures.
const TextPair MadeText = {QStringLiteral("Проверка «%1»:\n%2"), QStringLiteral("Check '%1':\n%2")};
} // namespace

TCheckDialog::TCheckDialog(PlatformServices& services, Journal& journal, std::vector<JournalEntry> measurements,
                           JournalChanges* changes, QWidget* parent)
    : QDialog(parent), services_(services), journal_(journal), measurements_(std::move(measurements)), changes_(changes)
{
    GiveHelpPage(this, services_, QStringLiteral("checks.html"));
    setObjectName(QStringLiteral("CheckDialog"));
    setWindowTitle(Tr(Title));
    NameEdit = new QLineEdit(this);
    ReferenceBox = new QComboBox(this);
    MeterBox = new QComboBox(this);
    OperatorEdit = new QLineEdit(this);
    NotesEdit = new QLineEdit(this);
    MeasurementsLabel = new QLabel(this);
    MeterBox->setMinimumContentsLength(30);
    std::vector<ReferenceMaterial> references;
    std::vector<RegisteredMeter> meters;
    // Both lists are read before any widget is filled. If the journal throws, the box is shown and
    // the constructor returns before the layout below, with ready_ still false, so accept refuses.
    try {
        references = ReferenceMaterialsOf(journal_);
        meters = MetersOf(journal_);
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(Title), MessageIcon::Error);
        return;
    }
    // The item's data is the name itself, which accept reads back as the check's ReferenceName.
    for (const ReferenceMaterial& reference : references)
        ReferenceBox->addItem(reference.Name, reference.Name);
    // Collects the distinct non-empty meter versions of the measurements and their earliest and
    // latest day; an invalid QDate marks "not yet seen", so the first entry sets both.
    std::set<QString> read;
    QDate first;
    QDate last;
    for (const JournalEntry& entry : measurements_) {
        if (!entry.Source.MeterVersion.isEmpty())
            read.insert(entry.Source.MeterVersion);
        if (!first.isValid() || entry.Taken.Date < first)
            first = entry.Taken.Date;
        if (!last.isValid() || entry.Taken.Date > last)
            last = entry.Taken.Date;
    }
    // The shown text adds the serial where there is one, e.g. version "X" with serial "12" shows
    // "X (№ 12)". The data stays the bare VersionText, so findData below and accept both work on
    // the version alone.
    for (const RegisteredMeter& meter : meters)
        MeterBox->addItem(meter.Serial.isEmpty() ? meter.VersionText
                                                 : QStringLiteral("%1 (№ %2)").arg(meter.VersionText, meter.Serial),
                          meter.VersionText);
    // The meter the measurements were read from, where they name one.
    if (read.size() == 1)
        MeterBox->setCurrentIndex(std::max(0, MeterBox->findData(*read.begin())));
    // The count is measurements_.size(), and the span runs from the earliest to the latest day
    // found above.
    MeasurementsLabel->setText(
        Tr(MeasurementsText).arg(measurements_.size()).arg(FormatShortDate(first), FormatShortDate(last)));
    // The default name carries the latest measurement's day, or today's when no measurement had a
    // valid date.
    NameEdit->setText(Tr(DefaultName).arg(FormatShortDate(last.isValid() ? last : QDate::currentDate())));

    auto* form = new QFormLayout;
    form->addRow(Tr(NameLabel), NameEdit);
    form->addRow(Tr(ReferenceLabel), ReferenceBox);
    form->addRow(Tr(MeterLabel), MeterBox);
    form->addRow(Tr(OperatorLabel), OperatorEdit);
    form->addRow(Tr(NotesLabel), NotesEdit);
    // accepted goes to the overridden accept, so OK makes the check rather than closing at once.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCheckDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TCheckDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MeasurementsLabel);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // A check is a sample of its own: theirs to make who may make samples.
    const JournalPermission may = PermissionOf(RightsShownIn(journal_), JournalAction::Samples);
    ShowPermission(buttons->button(QDialogButtonBox::Ok), may);
    // Only the first missing condition is reported, in the order permission, reference materials,
    // meters; ready_ turns true only when all three hold.
    if (!may.Allowed)
        services_.MessageBox(may.Why, Tr(Title), MessageIcon::Information);
    else if (references.empty())
        services_.MessageBox(Tr(NoReferences), Tr(Title), MessageIcon::Information);
    else if (meters.empty())
        services_.MessageBox(Tr(NoMeters), Tr(Title), MessageIcon::Information);
    else
        ready_ = true;
}

void TCheckDialog::accept()
{
    // Without ready_, OK does nothing and the dialog stays open, so no check is written from a
    // dialog whose constructor found something missing.
    if (!ready_)
        return;
    // Text fields are trimmed; the reference and meter come from the combo data, i.e. the
    // reference name and the bare meter version.
    NewCheck check;
    check.Name = NameEdit->text().trimmed();
    check.ReferenceName = ReferenceBox->currentData().toString();
    check.MeterVersion = MeterBox->currentData().toString();
    check.Operator = OperatorEdit->text().trimmed();
    check.Notes = NotesEdit->text().trimmed();
    // The ids keep the order of measurements_ as the journal window passed them.
    std::vector<qint64> ids;
    for (const JournalEntry& entry : measurements_)
        ids.push_back(entry.Id);
    // If AddCheck throws, its message is shown and the function returns before QDialog::accept.
    // The dialog stays open so the form can be changed and tried again, and nothing is announced.
    try {
        made_ = AddCheck(journal_, check, ids);
    } catch (const JournalError& error) {
        services_.MessageBox(error.Message(), Tr(Title), MessageIcon::Error);
        return;
    }
    // changes_ is a QPointer, so it reads null when no notifier was given or it has since been
    // destroyed. Listeners get a Samples change tagged with this journal's place.
    if (changes_) {
        JournalChange change;
        change.Kind = JournalChangeKind::Samples;
        change.Journal = JournalChanges::PlaceOf(journal_.Location());
        change.Through = &journal_;
        changes_->Announce(change);
    }
    // The icon marks the verdict: Information for a passed check, Error for a failed one. made_ is
    // already set for Made() before the dialog closes.
    services_.MessageBox(Tr(MadeText).arg(made_->Sample.Name, CheckFiguresText(*made_)), Tr(Title),
                         made_->Passed() ? MessageIcon::Information : MessageIcon::Error);
    QDialog::accept();
}
