/*
 * Builds the sample form, fills it from a sample, and turns it back into a sample for the journal.
 * Both public constructors go through a private one that sets the help page, creates the widgets
 * and lays them out; each then sets original_ and calls Fill. SampleOfFields starts from
 * original_, so fields the form does not show survive an edit, and it reads every number before
 * giving up. accept stores through the journal and shows a refusal's problems under the fields
 * with the first one focused. Only on success does it announce the change, emit Saved and close.
 */
#include "windows/SampleWindow.h"

#include "journal/JournalLaboratory.h"
#include "platform/Locale.h"
#include "texts/Language.h"
#include "windows/HelpWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <set>

namespace {

const TextPair NewTitle = {QStringLiteral("Новый образец"), QStringLiteral("New sample")};
const TextPair EditTitle = {QStringLiteral("Образец «%1»"), QStringLiteral("Sample '%1'")};
const TextPair NotGiven = {QStringLiteral("не указана"), QStringLiteral("not given")};
const TextPair Tested = {QStringLiteral("Дни испытаний:"), QStringLiteral("Days tested:")};
// %1 first day, %2 last day, %3 the number of measurements.
const TextPair TestedDays = {QStringLiteral("%1 — %2 (измерений: %3)"), QStringLiteral("%1 to %2 (measurements: %3)")};
const TextPair TestedDay = {QStringLiteral("%1 (измерений: %2)"), QStringLiteral("%1 (measurements: %2)")};
const TextPair NoMeasurements = {QStringLiteral("измерений нет"), QStringLiteral("no measurements")};
const TextPair Identification = {QStringLiteral("Образец и испытание"), QStringLiteral("The sample and its test")};
const TextPair Condition = {QStringLiteral("Состояние образца и условия"),
                            QStringLiteral("The specimen's condition and the conditions")};
const TextPair MoistureGiven = {QStringLiteral("Влажность, %:"), QStringLiteral("Moisture, %:")};
const TextPair MoistureByMass = {QStringLiteral("Влажность по массам:"), QStringLiteral("Moisture from the masses:")};
const TextPair Formula = {
    QStringLiteral("W = (m₁ − m₂) / m₂ · 100 %,\nгде m₁ — масса до сушки, m₂ — после сушки"),
    QStringLiteral("w = (m₁ − m₂) / m₂ · 100 %,\nwhere m₁ is the mass before drying and m₂ after it")};
const TextPair Grams = {QStringLiteral(", г"), QStringLiteral(", g")};
const TextPair DensityUnit = {QStringLiteral(", кг/м³"), QStringLiteral(", kg/m³")};
const TextPair DegreesUnit = {QStringLiteral(", °C"), QStringLiteral(", °C")};
const TextPair PercentUnit = {QStringLiteral(", %"), QStringLiteral(", %")};
const TextPair ByMeasurements = {QStringLiteral("по измерениям"), QStringLiteral("by its measurements")};
// %1 the version text, %2 the serial number.
const TextPair MeterItem = {QStringLiteral("%1 (зав. № %2)"), QStringLiteral("%1 (serial No. %2)")};
const TextPair Required = {QStringLiteral("* — обязательные поля"), QStringLiteral("* required")};
const TextPair Save = {QStringLiteral("Сохранить"), QStringLiteral("Save")};
const TextPair Cancel = {QStringLiteral("Отмена"), QStringLiteral("Cancel")};
// %1 the field, %2 the text typed.
const TextPair NotANumber = {QStringLiteral("%1: «%2» — не число"), QStringLiteral("%1: '%2' is not a number")};

// The lowest date the received-date edit allows. At its minimum a QDateEdit shows its special
// value text, so this day stands for a date not given, and it is turned back into a null date when
// read.
const QDate kNoDay(1900, 1, 1);

// Blanks are none; a comma or a point before the decimals, whatever the desktop.
std::optional<double> NumberIn(const QLineEdit* edit, SampleField field, std::vector<SampleProblem>& problems)
{
    QString text = edit->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.replace(QChar(0x2212), QLatin1Char('-'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    // A text that does not read, or reads as infinite or not a number, adds a problem quoting what
    // was typed and gives no value, so the caller can go on reading the other fields.
    if (!ok || !std::isfinite(value)) {
        problems.push_back({field, Tr(NotANumber).arg(SampleFieldName(field), edit->text().trimmed())});
        return std::nullopt;
    }
    return value;
}

// As typed, in the desktop's decimal form, no trailing zeros.
QString NumberText(const std::optional<double>& value)
{
    if (!value)
        return {};
    // Fifteen significant digits in 'g' form keep a stored value's digits without padding: 0.25
    // gives «0.25» and 12.0 gives «12». On a comma desktop the first shows as «0,25».
    QString text = QString::number(*value, 'g', 15);
    return text.replace(QLatin1Char('.'), Formats().DecimalSeparator);
}

// A field's label is its name, an optional unit and a star when the field is required: a required
// density reads «<name>, kg/m³ *:».
QString LabelOf(SampleField field, const TextPair* unit = nullptr)
{
    QString text = SampleFieldName(field);
    if (unit)
        text += Tr(*unit);
    if (SampleFieldRequired(field))
        text += QStringLiteral(" *");
    return text + QLatin1Char(':');
}

} // namespace

// Shared by both public constructors, so the widgets exist and are laid out before either fills
// them.
TSampleWindow::TSampleWindow(Journal& journal, JournalChanges* changes, QWidget* parent)
    : QDialog(parent), journal_(journal), changes_(changes)
{
    GiveHelpPage(this, QStringLiteral("samples.html"));
    setObjectName(QStringLiteral("SampleWindow"));
    CreateFields();
    LayOut();
}

TSampleWindow::TSampleWindow(Journal& journal, std::vector<qint64> ids, JournalChanges* changes, QWidget* parent)
    : TSampleWindow(journal, changes, parent)
{
    // The ids are kept for accept, which passes them to AddSample with the new sample.
    ids_ = std::move(ids);
    setWindowTitle(Tr(NewTitle));
    JournalFilter chosen;
    chosen.Ids = ids_;
    // An empty id list skips the journal query and shows no measurements.
    const std::vector<JournalEntry> members = ids_.empty() ? std::vector<JournalEntry>{} : journal_.List(chosen);
    ShowTestDays(members);
    JournalSample sample;
    // The set holds the members' distinct materials, and only a single one is offered. Three
    // members all of one material give that material; two materials leave the field empty.
    std::set<QString> materials;
    for (const JournalEntry& entry : members)
        materials.insert(entry.Taken.Material);
    if (materials.size() == 1)
        sample.Material = *materials.begin();
    sample.Method = LaboratoryOf(journal_).DefaultMethod;
    // Kept as the base SampleOfFields builds on.
    original_ = sample;
    Fill(sample);
}

TSampleWindow::TSampleWindow(Journal& journal, const JournalSample& sample, JournalChanges* changes, QWidget* parent)
    : TSampleWindow(journal, changes, parent)
{
    // The name the sample had, so a changed name is stored against the old one.
    editing_ = sample.Name;
    original_ = sample;
    setWindowTitle(Tr(EditTitle).arg(sample.Name));
    JournalFilter members;
    members.Sample = sample.Name;
    ShowTestDays(journal_.List(members));
    Fill(sample);
}

void TSampleWindow::CreateFields()
{
    // Every one-line field is made the same way and named, so it can be found by its object name.
    const auto line = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        // A line edit keeps 32 767 characters by default: a longer name pasted would be cut without a word.
        edit->setMaxLength(std::numeric_limits<int>::max());
        return edit;
    };
    NameEdit = line("NameEdit");
    SampleIdEdit = line("SampleIdEdit");
    MaterialEdit = line("MaterialEdit");
    CustomerEdit = line("CustomerEdit");
    OperatorEdit = line("OperatorEdit");
    DensityEdit = line("DensityEdit");
    MoistureEdit = line("MoistureEdit");
    MassWetEdit = line("MassWetEdit");
    MassDryEdit = line("MassDryEdit");
    ConditioningEdit = line("ConditioningEdit");
    TemperatureEdit = line("TemperatureEdit");
    HumidityEdit = line("HumidityEdit");
    MethodEdit = line("MethodEdit");
    for (QLineEdit* number : {DensityEdit, MoistureEdit, MassWetEdit, MassDryEdit, TemperatureEdit, HumidityEdit})
        number->setMaximumWidth(fontMetrics().averageCharWidth() * 14);

    ReceivedEdit = new QDateEdit(this);
    ReceivedEdit->setObjectName(QStringLiteral("ReceivedEdit"));
    ReceivedEdit->setDisplayFormat(Formats().ShortDateFormat);
    // The minimum is the not-given day, shown as its special text, and the edit starts there;
    // today is the latest received day allowed.
    ReceivedEdit->setMinimumDate(kNoDay);
    ReceivedEdit->setMaximumDate(QDate::currentDate());
    ReceivedEdit->setSpecialValueText(Tr(NotGiven));
    ReceivedEdit->setCalendarPopup(true);
    ReceivedEdit->setDate(kNoDay);
    TestedLabel = new QLabel(this);
    TestedLabel->setObjectName(QStringLiteral("TestedLabel"));

    MoistureGivenButton = new QRadioButton(Tr(MoistureGiven), this);
    // Its label is the radio button beside it, which names no edit.
    MoistureEdit->setAccessibleName(SampleFieldName(SampleField::Moisture));
    MoistureByMassButton = new QRadioButton(Tr(MoistureByMass), this);
    MoistureFormulaLabel = new QLabel(Tr(Formula), this);
    // Two lines of its own: a wrapped label in a nested form gets too little height and is cut.
    MoistureFormulaLabel->setWordWrap(false);
    MoistureResultLabel = new QLabel(this);
    MoistureResultLabel->setObjectName(QStringLiteral("MoistureResultLabel"));
    // Radio buttons sharing a parent are exclusive, so the given button toggles on either choice
    // and one connection covers both. The masses recompute the shown moisture as they are typed.
    connect(MoistureGivenButton, &QRadioButton::toggled, this, &TSampleWindow::ShowMoisture);
    for (QLineEdit* mass : {MassWetEdit, MassDryEdit})
        connect(mass, &QLineEdit::textChanged, this, &TSampleWindow::ShowMoisture);

    DeviationsEdit = new QPlainTextEdit(this);
    DeviationsEdit->setObjectName(QStringLiteral("DeviationsEdit"));
    NotesEdit = new QPlainTextEdit(this);
    NotesEdit->setObjectName(QStringLiteral("NotesEdit"));
    for (QPlainTextEdit* text : {DeviationsEdit, NotesEdit}) {
        // Tab moves to the next field instead of typing a tab; the height fits three lines plus a
        // margin.
        text->setTabChangesFocus(true);
        text->setFixedHeight(fontMetrics().lineSpacing() * 3 + 12);
    }

    MeterBox = new QComboBox(this);
    MeterBox->setObjectName(QStringLiteral("MeterBox"));
    // The first item, with data -1, means the meter is taken from the measurements. Each
    // registered meter's item carries its id, which Fill finds and SampleOfFields reads back.
    MeterBox->addItem(Tr(ByMeasurements), qint64(-1));
    for (const RegisteredMeter& meter : MetersOf(journal_))
        MeterBox->addItem(Tr(MeterItem).arg(meter.VersionText, meter.Serial), meter.Id);

    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #b00020"));
    // Hidden until ShowProblems has something to say.
    ProblemLabel->hide();
}

void TSampleWindow::LayOut()
{
    auto* left = new QFormLayout;
    left->addRow(LabelOf(SampleField::Name), NameEdit);
    left->addRow(LabelOf(SampleField::SampleId), SampleIdEdit);
    left->addRow(LabelOf(SampleField::Material), MaterialEdit);
    left->addRow(LabelOf(SampleField::Customer), CustomerEdit);
    left->addRow(LabelOf(SampleField::Received), ReceivedEdit);
    left->addRow(Tr(Tested), TestedLabel);
    left->addRow(LabelOf(SampleField::Operator), OperatorEdit);
    left->addRow(LabelOf(SampleField::Meter), MeterBox);
    left->addRow(LabelOf(SampleField::Method), MethodEdit);
    left->addRow(LabelOf(SampleField::Deviations), DeviationsEdit);
    auto* identification = new QGroupBox(Tr(Identification), this);
    identification->setLayout(left);

    auto* masses = new QFormLayout;
    masses->addRow(LabelOf(SampleField::MassWet, &Grams), MassWetEdit);
    masses->addRow(LabelOf(SampleField::MassDry, &Grams), MassDryEdit);
    masses->addRow(MoistureFormulaLabel);
    masses->addRow(MoistureResultLabel);
    auto* right = new QFormLayout;
    // The long labels of this side would leave its fields a few digits wide otherwise.
    const int fieldWidth = fontMetrics().averageCharWidth() * 18;
    for (QWidget* field : std::initializer_list<QWidget*>{DensityEdit, MoistureEdit, MassWetEdit, MassDryEdit,
                                                          ConditioningEdit, TemperatureEdit, HumidityEdit, NotesEdit})
        field->setMinimumWidth(fieldWidth);
    right->addRow(LabelOf(SampleField::Density, &DensityUnit), DensityEdit);
    // The moisture row's label is its radio button, and the masses form sits under the other
    // button, so each choice stands beside the fields it enables.
    right->addRow(MoistureGivenButton, MoistureEdit);
    right->addRow(MoistureByMassButton);
    right->addRow(masses);
    right->addRow(LabelOf(SampleField::Conditioning), ConditioningEdit);
    right->addRow(LabelOf(SampleField::AmbientTemperature, &DegreesUnit), TemperatureEdit);
    right->addRow(LabelOf(SampleField::AmbientHumidity, &PercentUnit), HumidityEdit);
    right->addRow(LabelOf(SampleField::Notes), NotesEdit);
    auto* condition = new QGroupBox(Tr(Condition), this);
    condition->setLayout(right);

    // The two groups get equal stretch, side by side; the required note, the problems and the
    // buttons go under them.
    auto* groups = new QHBoxLayout;
    groups->addWidget(identification, 1);
    groups->addWidget(condition, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Tr(Save), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("SaveButton"));
    buttons->addButton(Tr(Cancel), QDialogButtonBox::RejectRole);
    // Save goes to this class's accept, which checks and stores before closing; Cancel closes at
    // once.
    connect(buttons, &QDialogButtonBox::accepted, this, &TSampleWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addWidget(new QLabel(Tr(Required), this));
    layout->addWidget(ProblemLabel);
    layout->addWidget(buttons);
}

void TSampleWindow::Fill(const JournalSample& s)
{
    NameEdit->setText(s.Name);
    SampleIdEdit->setText(s.SampleId);
    MaterialEdit->setText(s.Material);
    CustomerEdit->setText(s.Customer);
    // A null received date shows as not given.
    ReceivedEdit->setDate(s.Received.isValid() ? s.Received : kNoDay);
    OperatorEdit->setText(s.Operator);
    DensityEdit->setText(NumberText(s.Density));
    MoistureEdit->setText(NumberText(s.Moisture));
    MassWetEdit->setText(NumberText(s.MassWet));
    MassDryEdit->setText(NumberText(s.MassDry));
    (s.MassWet || s.MassDry ? MoistureByMassButton : MoistureGivenButton)->setChecked(true);
    ConditioningEdit->setText(s.Conditioning);
    TemperatureEdit->setText(NumberText(s.AmbientTemperature));
    HumidityEdit->setText(NumberText(s.AmbientHumidity));
    MethodEdit->setText(s.Method);
    DeviationsEdit->setPlainText(s.Deviations);
    NotesEdit->setPlainText(s.Notes);
    // findData gives -1 for a meter id not in the list, and the box then falls back to the first
    // item.
    MeterBox->setCurrentIndex(std::max(0, MeterBox->findData(s.MeterId)));
    // Called directly because setChecked emits toggled only when the state changes. The enabled
    // fields and the result must match the chosen mode either way.
    ShowMoisture();
}

void TSampleWindow::ShowTestDays(const std::vector<JournalEntry>& members)
{
    // The earliest and latest measurement days. Members taken on the 3rd, 3rd and 5th of a month
    // give those two days and a count of 3, shown as a range. Members all on one day give that day
    // alone, and no members give the no-measurements text.
    QDate first;
    QDate last;
    for (const JournalEntry& entry : members) {
        if (!first.isValid() || entry.Taken.Date < first)
            first = entry.Taken.Date;
        if (!last.isValid() || entry.Taken.Date > last)
            last = entry.Taken.Date;
    }
    const QString count = QString::number(members.size());
    TestedLabel->setText(!first.isValid() ? Tr(NoMeasurements)
                         : first == last  ? Tr(TestedDay).arg(FormatShortDate(first), count)
                                          : Tr(TestedDays).arg(FormatShortDate(first), FormatShortDate(last), count));
}

void TSampleWindow::ShowMoisture()
{
    const bool byMass = MoistureByMassButton->isChecked();
    // Only the chosen mode's fields take input; the others keep their text.
    MoistureEdit->setEnabled(!byMass);
    MassWetEdit->setEnabled(byMass);
    MassDryEdit->setEnabled(byMass);
    // Problems from half-typed masses are dropped here; the result stays blank while MoistureOf
    // gives no value.
    std::vector<SampleProblem> unused;
    JournalSample masses;
    masses.MassWet = NumberIn(MassWetEdit, SampleField::MassWet, unused);
    masses.MassDry = NumberIn(MassDryEdit, SampleField::MassDry, unused);
    const std::optional<double> moisture = MoistureOf(masses);
    // Shown with two decimals, and only in the by-mass mode.
    MoistureResultLabel->setText(byMass && moisture ? QStringLiteral("W = %1 %").arg(FormatFixed(*moisture, 2))
                                                    : QString());
}

QWidget* TSampleWindow::EditOf(SampleField field) const
{
    // Built on each call; a field missing from the map makes at throw std::out_of_range.
    const std::map<SampleField, QWidget*> edits = {{SampleField::Name, NameEdit},
                                                   {SampleField::SampleId, SampleIdEdit},
                                                   {SampleField::Material, MaterialEdit},
                                                   {SampleField::Customer, CustomerEdit},
                                                   {SampleField::Received, ReceivedEdit},
                                                   {SampleField::Operator, OperatorEdit},
                                                   {SampleField::Density, DensityEdit},
                                                   {SampleField::Moisture, MoistureEdit},
                                                   {SampleField::MassWet, MassWetEdit},
                                                   {SampleField::MassDry, MassDryEdit},
                                                   {SampleField::Conditioning, ConditioningEdit},
                                                   {SampleField::AmbientTemperature, TemperatureEdit},
                                                   {SampleField::AmbientHumidity, HumidityEdit},
                                                   {SampleField::Method, MethodEdit},
                                                   {SampleField::Deviations, DeviationsEdit},
                                                   {SampleField::Notes, NotesEdit},
                                                   {SampleField::Meter, MeterBox}};
    return edits.at(field);
}

std::optional<JournalSample> TSampleWindow::SampleOfFields(std::vector<SampleProblem>& problems) const
{
    // Starting from original_ keeps whatever the form does not show.
    JournalSample s = original_;
    s.Name = NameEdit->text().trimmed();
    s.SampleId = SampleIdEdit->text().trimmed();
    s.Material = MaterialEdit->text().trimmed();
    s.Customer = CustomerEdit->text().trimmed();
    // The not-given day is stored as a null date.
    s.Received = ReceivedEdit->date() == kNoDay ? QDate() : ReceivedEdit->date();
    s.Operator = OperatorEdit->text().trimmed();
    s.Density = NumberIn(DensityEdit, SampleField::Density, problems);
    // Only the way the moisture is given counts; the other's fields stay as typed but are not kept.
    const bool byMass = MoistureByMassButton->isChecked();
    s.Moisture = byMass ? std::nullopt : NumberIn(MoistureEdit, SampleField::Moisture, problems);
    s.MassWet = byMass ? NumberIn(MassWetEdit, SampleField::MassWet, problems) : std::nullopt;
    s.MassDry = byMass ? NumberIn(MassDryEdit, SampleField::MassDry, problems) : std::nullopt;
    s.Conditioning = ConditioningEdit->text().trimmed();
    s.AmbientTemperature = NumberIn(TemperatureEdit, SampleField::AmbientTemperature, problems);
    s.AmbientHumidity = NumberIn(HumidityEdit, SampleField::AmbientHumidity, problems);
    s.Method = MethodEdit->text().trimmed();
    s.Deviations = DeviationsEdit->toPlainText().trimmed();
    s.Notes = NotesEdit->toPlainText().trimmed();
    // -1 for the by-measurements item, else the registered meter's id.
    s.MeterId = MeterBox->currentData().toLongLong();
    // Every number field has been read before this check, so one pass reports every bad number at
    // once.
    if (!problems.empty())
        return std::nullopt;
    return s;
}

void TSampleWindow::ShowProblems(const std::vector<SampleProblem>& problems)
{
    // All problems are listed one per line; an empty list still shows the label, emptied.
    QStringList lines;
    for (const SampleProblem& problem : problems)
        lines << problem.Text;
    ProblemLabel->setText(lines.join(QLatin1Char('\n')));
    ProblemLabel->show();
    if (problems.empty())
        return;
    // The first problem's field takes focus, and a line edit's text is selected so that typing
    // replaces it.
    QWidget* edit = EditOf(problems.front().Field);
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
}

void TSampleWindow::accept()
{
    std::vector<SampleProblem> problems;
    const std::optional<JournalSample> sample = SampleOfFields(problems);
    // Bad numbers stop here, before the journal is asked.
    if (!sample) {
        ShowProblems(problems);
        return;
    }
    try {
        // An edit is stored under the name the sample had, so a changed name renames it. A new
        // sample is added with its chosen measurements, and what AddSample returns is kept for
        // SavedMembers.
        if (editing_)
            SetSample(journal_, *editing_, *sample);
        else
            savedMembers_ = journal_.AddSample(*sample, ids_);
    } catch (const SampleRefused& refused) {
        ShowProblems(refused.Problems());
        return;
    } catch (const JournalError& error) {
        // A name another sample has, or the journal's own failure.
        ShowProblems({{SampleField::Name, error.Message()}});
        return;
    }
    // The change is announced with this window as its source, then Saved is emitted, and only then
    // does the dialog close.
    if (changes_)
        changes_->Announce(JournalChangeKind::Samples, journal_.Location(), this);
    emit Saved(sample->Name);
    QDialog::accept();
}
