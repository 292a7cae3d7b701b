/*
 * Builds and saves the form of one meter in the laboratory's register. The constructor fills the
 * fields from the given meter, or for a new one offers in an editable box the versions the
 * journal's measurements name that have no register entry yet. accept reads the fields into a
 * copy, checks the error limit, stores the copy with SetMeter and keeps it in meter_ only when the
 * journal accepts it. Meter() therefore returns the Id SetMeter gave only after a successful save.
 */
#include "windows/MeterWindow.h"

#include "platform/Locale.h"
#include "texts/Language.h"
#include "windows/HelpWindow.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
const TextPair Title = {QStringLiteral("Прибор реестра"), QStringLiteral("Meter of the register")};
const TextPair Version = {QStringLiteral("Версия (как её сообщает прибор) *:"),
                          QStringLiteral("Version (as the meter reports it) *:")};
const TextPair Serial = {QStringLiteral("Заводской номер:"), QStringLiteral("Serial number:")};
const TextPair Certificate = {QStringLiteral("Свидетельство о поверке:"), QStringLiteral("Verification certificate:")};
const TextPair ValidUntil = {QStringLiteral("Действительно до:"), QStringLiteral("Valid until:")};
const TextPair ErrorLimit = {QStringLiteral("Предел допускаемой погрешности, ± % от значения:"),
                             QStringLiteral("Stated error limit, ± % of the value:")};
const TextPair NotGiven = {QStringLiteral("не указана"), QStringLiteral("not given")};
const TextPair NotANumber = {QStringLiteral("Предел погрешности: «%1» — не число"),
                             QStringLiteral("The error limit: '%1' is not a number")};
const TextPair Save = {QStringLiteral("Сохранить"), QStringLiteral("Save")};
const TextPair Cancel = {QStringLiteral("Отмена"), QStringLiteral("Cancel")};

// The date edit's lowest date, shown as "not given"; a meter without a valid date starts here and
// accept turns it back into a null QDate.
const QDate kNoDay(1900, 1, 1);
} // namespace

TMeterWindow::TMeterWindow(const Journal& journal, const std::optional<RegisteredMeter>& meter, QWidget* parent)
    : QDialog(parent), journal_(journal), meter_(meter.value_or(RegisteredMeter{}))
{
    GiveHelpPage(this, QStringLiteral("laboratory.html"));
    setObjectName(QStringLiteral("MeterWindow"));
    setWindowTitle(Tr(Title));
    VersionBox = new QComboBox(this);
    VersionBox->setObjectName(QStringLiteral("VersionBox"));
    VersionBox->setEditable(true);
    VersionBox->setMinimumContentsLength(32);
    // A meter already in the register offers only its own version and the box is disabled, so
    // accept stores the same version text.
    if (meter) {
        VersionBox->addItem(meter->VersionText);
        VersionBox->setEnabled(false);
    } else {
        // The versions the measurements name that the register lacks.
        for (const QString& version : MeterVersionsOfMeasurements(journal_))
            if (!MeterOfVersion(journal_, version))
                VersionBox->addItem(version);
    }
    SerialEdit = new QLineEdit(meter_.Serial, this);
    SerialEdit->setObjectName(QStringLiteral("SerialEdit"));
    CertificateEdit = new QLineEdit(meter_.Certificate, this);
    CertificateEdit->setObjectName(QStringLiteral("CertificateEdit"));
    ValidUntilEdit = new QDateEdit(this);
    ValidUntilEdit->setObjectName(QStringLiteral("ValidUntilEdit"));
    // Dates follow the user's short date format from Locale.
    ValidUntilEdit->setDisplayFormat(Formats().ShortDateFormat);
    ValidUntilEdit->setMinimumDate(kNoDay);
    ValidUntilEdit->setSpecialValueText(Tr(NotGiven));
    ValidUntilEdit->setCalendarPopup(true);
    ValidUntilEdit->setDate(meter_.ValidUntil.isValid() ? meter_.ValidUntil : kNoDay);
    ErrorLimitEdit = new QLineEdit(this);
    ErrorLimitEdit->setObjectName(QStringLiteral("ErrorLimitEdit"));
    // Shown with up to 15 significant digits and the locale's decimal separator: 1.5 appears as
    // "1,5" where that separator is a comma.
    if (meter_.ErrorLimitPercent)
        ErrorLimitEdit->setText(
            QString::number(*meter_.ErrorLimitPercent, 'g', 15).replace(QLatin1Char('.'), Formats().DecimalSeparator));
    ProblemLabel = new QLabel(this);
    ProblemLabel->setObjectName(QStringLiteral("ProblemLabel"));
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #b00020"));
    ProblemLabel->hide();

    auto* form = new QFormLayout;
    form->addRow(Tr(Version), VersionBox);
    form->addRow(Tr(Serial), SerialEdit);
    form->addRow(Tr(Certificate), CertificateEdit);
    form->addRow(Tr(ValidUntil), ValidUntilEdit);
    form->addRow(Tr(ErrorLimit), ErrorLimitEdit);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Tr(Save), QDialogButtonBox::AcceptRole);
    buttons->addButton(Tr(Cancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TMeterWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ProblemLabel);
    layout->addWidget(buttons);
}

void TMeterWindow::accept()
{
    // Works on a copy, so a refused save leaves meter_ as it was.
    RegisteredMeter meter = meter_;
    meter.VersionText = VersionBox->currentText().trimmed();
    meter.Serial = SerialEdit->text().trimmed();
    meter.Certificate = CertificateEdit->text().trimmed();
    // The "not given" date is stored as a null QDate, the same as the constructor reads it.
    meter.ValidUntil = ValidUntilEdit->date() == kNoDay ? QDate() : ValidUntilEdit->date();
    QString limit = ErrorLimitEdit->text().trimmed();
    // Cleared first, so an emptied field removes a limit stored earlier.
    meter.ErrorLimitPercent.reset();
    if (!limit.isEmpty()) {
        bool ok = false;
        // A comma is turned into a point before parsing, so "2,5" and "2.5" both give 2.5;
        // isfinite also refuses infinite or NaN results.
        const double value = QString(limit).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            // The message quotes the trimmed text as typed, not the form with the comma replaced.
            ProblemLabel->setText(Tr(NotANumber).arg(limit));
            ProblemLabel->show();
            ErrorLimitEdit->setFocus();
            return;
        }
        meter.ErrorLimitPercent = value;
    }
    // A JournalError refused by SetMeter is shown in the window, which stays open with meter_
    // unchanged.
    try {
        // A new meter gets its Id from SetMeter here.
        meter.Id = SetMeter(journal_, meter);
    } catch (const JournalError& error) {
        ProblemLabel->setText(error.Message());
        ProblemLabel->show();
        return;
    }
    meter_ = meter;
    QDialog::accept();
}
