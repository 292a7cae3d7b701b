/*
 * Runs tlm-cli's `lab` commands on the journal that WithJournal opens. RunLaboratoryCommand
 * dispatches on options.laboratoryCommand to Show, Set, SetMeterEntry (for both `meter add` and
 * `meter set`) or List. Laboratory details are read with LaboratoryOf and written with
 * SetLaboratory; register entries are read with MetersOf and MeterOfVersion and written with
 * SetMeter. JsonOf and MeterLines give the two output shapes, JSON and tab-separated text, and
 * Cell keeps each text field to one cell. Every message is a Russian and English pair in Texts,
 * and Tr picks one of the two.
 */
#include "cli/CliLaboratory.h"

#include "cli/JournalSession.h"
#include "journal/Journal.h"
#include "journal/JournalLaboratory.h"
#include "platform/Locale.h"
#include "texts/Language.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

namespace Texts {
// Labels of Show's text rows, one for each field of LaboratoryDetails; the rows array in Show
// pairs each label with its value in this order.
const TextPair Name = {QStringLiteral("Лаборатория"), QStringLiteral("Laboratory")};
const TextPair Address = {QStringLiteral("Адрес"), QStringLiteral("Address")};
const TextPair Accreditation = {QStringLiteral("Аттестат аккредитации"), QStringLiteral("Accreditation")};
const TextPair CheckedBy = {QStringLiteral("Проверил"), QStringLiteral("Checked by")};
const TextPair Head = {QStringLiteral("Руководитель лаборатории"), QStringLiteral("Head of laboratory")};
const TextPair Method = {QStringLiteral("Методика по умолчанию"), QStringLiteral("Default method")};
const TextPair Interval = {QStringLiteral("Проверка по эталону, дней"), QStringLiteral("Reference checks, days")};
const TextPair Register = {QStringLiteral("Реестр приборов"), QStringLiteral("Register of meters")};
// Five tab-separated columns, in the same order as MeterLines writes each meter's cells: version
// text, serial, certificate, valid-until day, error limit.
const TextPair MeterHeaders = {
    QStringLiteral("Версия прибора\tЗав. №\tСвидетельство о поверке\tДействительно до\tПредел погрешности, %"),
    QStringLiteral("Meter's version\tSerial No.\tVerification certificate\tValid until\tError limit, %")};
// Show prints this under the register heading when MetersOf gives no meters; List prints only the
// header line in that case.
const TextPair NoMeters = {QStringLiteral("(пуст)"), QStringLiteral("(empty)")};
// Set says exactly one of Changed and Unchanged, depending on whether any of the seven fields it
// compares differs.
const TextPair Changed = {QStringLiteral("Лаборатория: сведения изменены"),
                          QStringLiteral("Laboratory: details changed")};
// Said when every option given equals what is stored, and also when no option is given at all; the
// journal is then not written.
const TextPair Unchanged = {QStringLiteral("Лаборатория: ничего не изменилось"),
                            QStringLiteral("Laboratory: nothing changed")};
// %1 the meter's version text.
const TextPair MeterAdded = {QStringLiteral("Прибор \"%1\" внесён в реестр"),
                             QStringLiteral("The meter \"%1\" is in the register now")};
// %1 the meter's version text; SetMeterEntry says it after `meter set` writes an existing entry.
const TextPair MeterChanged = {QStringLiteral("Прибор \"%1\": сведения реестра изменены"),
                               QStringLiteral("The meter \"%1\": its entry in the register changed")};
// %1 the version text; SetMeterEntry returns it with ceJournal when `meter add` names a version
// that MeterOfVersion already finds.
const TextPair MeterTaken = {
    QStringLiteral("Прибор \"%1\" уже есть в реестре: чтобы изменить его сведения, tlm-cli lab meter set."),
    QStringLiteral("The meter \"%1\" is in the register already: tlm-cli lab meter set changes its entry.")};
// %1 the version text; said for `meter set` on a version the register lacks, and followed by
// OfferVersions' list.
const TextPair MeterUnknown = {
    QStringLiteral("Прибора \"%1\" нет в реестре: внесите его командой tlm-cli lab meter add."),
    QStringLiteral("The meter \"%1\" is not in the register: tlm-cli lab meter add enters it.")};
// %1 the version texts of the measurements, one a line.
const TextPair Offered = {QStringLiteral("Приборы, которые называют измерения журнала:\n%1"),
                          QStringLiteral("The meters the journal's measurements name:\n%1")};
} // namespace Texts

// Tabs and line ends inside a field would break the line into cells.
QString Cell(QString text)
{
    // Each tab, LF or CR becomes one space, so the length is kept: "a\tb" becomes "a b" and stays
    // one cell.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

// An invalid QDate, such as a day never set, becomes JSON null rather than an empty string.
QJsonValue DayJson(const QDate& day)
{
    return day.isValid() ? QJsonValue(day.toString(Qt::ISODate)) : QJsonValue();
}

// One register entry as a JSON object; error_limit_percent is null when the optional limit is
// empty, and valid_until goes through DayJson.
QJsonObject JsonOf(const RegisteredMeter& m)
{
    return {
        {QStringLiteral("id"), m.Id},
        {QStringLiteral("version_text"), m.VersionText},
        {QStringLiteral("serial"), m.Serial},
        {QStringLiteral("certificate"), m.Certificate},
        {QStringLiteral("valid_until"), DayJson(m.ValidUntil)},
        {QStringLiteral("error_limit_percent"), m.ErrorLimitPercent ? QJsonValue(*m.ErrorLimitPercent) : QJsonValue()}};
}

// Keeps MetersOf's order, and an empty register gives [].
QJsonArray JsonOf(const std::vector<RegisteredMeter>& meters)
{
    QJsonArray array;
    for (const RegisteredMeter& m : meters)
        array.append(JsonOf(m));
    return array;
}

// The header line comes first, then one line per meter. An invalid ValidUntil gives an empty cell,
// because QDate::toString returns an empty string for it. An empty error limit also leaves its
// cell empty.
QStringList MeterLines(const std::vector<RegisteredMeter>& meters)
{
    QStringList lines{Tr(Texts::MeterHeaders)};
    for (const RegisteredMeter& m : meters)
        lines << QStringList{Cell(m.VersionText), Cell(m.Serial), Cell(m.Certificate),
                             m.ValidUntil.toString(Qt::ISODate),
                             m.ErrorLimitPercent ? FloatToStr(*m.ErrorLimitPercent) : QString()}
                     .join(QLatin1Char('\t'));
    return lines;
}

// With json, one object holds the seven details and the register as "meters", with
// check_interval_days as a JSON number. Without it, each detail is printed as label, tab and
// value, then a blank line, the register heading, and either the meter table or the empty-register
// text.
int Show(const Journal& journal, bool json, CliOutput& out)
{
    const LaboratoryDetails d = LaboratoryOf(journal);
    const std::vector<RegisteredMeter> meters = MetersOf(journal);
    if (json) {
        const QJsonObject object{{QStringLiteral("name"), d.Name},
                                 {QStringLiteral("address"), d.Address},
                                 {QStringLiteral("accreditation"), d.Accreditation},
                                 {QStringLiteral("checked_by"), d.CheckedBy},
                                 {QStringLiteral("head"), d.Head},
                                 {QStringLiteral("default_method"), d.DefaultMethod},
                                 {QStringLiteral("check_interval_days"), d.CheckIntervalDays},
                                 {QStringLiteral("meters"), JsonOf(meters)}};
        return out.Json(QJsonDocument(object));
    }
    // Pairing each label with its value lets one loop print all seven rows; only the interval
    // needs converting to text here.
    const std::pair<const TextPair*, QString> rows[] = {{&Texts::Name, d.Name},
                                                        {&Texts::Address, d.Address},
                                                        {&Texts::Accreditation, d.Accreditation},
                                                        {&Texts::CheckedBy, d.CheckedBy},
                                                        {&Texts::Head, d.Head},
                                                        {&Texts::Method, d.DefaultMethod},
                                                        {&Texts::Interval, QString::number(d.CheckIntervalDays)}};
    QStringList lines;
    for (const auto& [label, value] : rows)
        lines << Tr(*label) + QLatin1Char('\t') + Cell(value);
    lines << QString() << Tr(Texts::Register);
    if (meters.empty())
        lines << Tr(Texts::NoMeters);
    else
        lines << MeterLines(meters);
    return out.Lines(lines);
}

// Starts from a copy of the stored details, so an option that is not given keeps its stored value.
// Each option that is given replaces its field with its trimmed text, so an empty value clears the
// field. SetLaboratory is called only when a field actually differs. For example, `--name " Lab "`
// over a stored "Lab" trims to the same text, says Unchanged and writes nothing.
int Set(const Journal& journal, const CliOptions& options, CliOutput& out)
{
    const LaboratoryDetails before = LaboratoryOf(journal);
    LaboratoryDetails d = before;
    // Member pointers let one loop handle the six text options; the interval is an int and is
    // handled apart below.
    const std::pair<const char*, QString LaboratoryDetails::*> texts[] = {
        {"--name", &LaboratoryDetails::Name},
        {"--address", &LaboratoryDetails::Address},
        {"--accreditation", &LaboratoryDetails::Accreditation},
        {"--checked-by", &LaboratoryDetails::CheckedBy},
        {"--head", &LaboratoryDetails::Head},
        {"--method", &LaboratoryDetails::DefaultMethod}};
    for (const auto& [option, field] : texts)
        if (const auto given = options.fields.find(QLatin1String(option)); given != options.fields.end())
            d.*field = given->second.trimmed();
    // QString::toInt gives 0 for text that is not a number, so `--check-interval abc` stores 0,
    // while " 14 " trims to 14.
    if (const auto given = options.fields.find(QStringLiteral("--check-interval")); given != options.fields.end())
        d.CheckIntervalDays = given->second.trimmed().toInt();
    // Every field the options can set must be compared here; a change to a field left out of this
    // comparison would be reported as Unchanged and never saved.
    const bool changed = d.Name != before.Name || d.Address != before.Address ||
                         d.Accreditation != before.Accreditation || d.CheckedBy != before.CheckedBy ||
                         d.Head != before.Head || d.DefaultMethod != before.DefaultMethod ||
                         d.CheckIntervalDays != before.CheckIntervalDays;
    if (!changed) {
        out.Say(Tr(Texts::Unchanged));
        return ceOk;
    }
    // options.reason goes with the change; an empty reason is passed as it is.
    SetLaboratory(journal, d, options.reason);
    out.Say(Tr(Texts::Changed));
    return ceOk;
}

// The versions the measurements name that the register lacks, said after a
// refusal, so the exact text can be copied.
void OfferVersions(const Journal& journal, CliOutput& out)
{
    // Keeps each version text that the measurements name and MeterOfVersion cannot find, indented
    // by two spaces. Nothing is said when every named version is registered already.
    QStringList versions;
    for (const QString& version : MeterVersionsOfMeasurements(journal))
        if (!MeterOfVersion(journal, version))
            versions << QStringLiteral("  ") + version;
    if (!versions.isEmpty())
        out.Say(Tr(Texts::Offered).arg(versions.join(QLatin1Char('\n'))));
}

// adding is true for `meter add`. Adding a version that is present, or setting one that is absent,
// returns ceJournal without writing. For a refused set the message comes first and OfferVersions'
// list after it, so the exact text can be copied into a retry.
int SetMeterEntry(const Journal& journal, const CliOptions& options, bool adding, CliOutput& out)
{
    const std::optional<RegisteredMeter> before = MeterOfVersion(journal, options.meterVersion);
    if (adding && before)
        return out.Fail(ceJournal, Tr(Texts::MeterTaken).arg(options.meterVersion));
    if (!adding && !before) {
        out.Say(Tr(Texts::MeterUnknown).arg(options.meterVersion));
        OfferVersions(journal, out);
        return ceJournal;
    }
    // `add` starts from a default RegisteredMeter and `set` from the stored entry, so with set the
    // fields whose options are not given keep their values.
    RegisteredMeter meter = before.value_or(RegisteredMeter{});
    meter.VersionText = options.meterVersion;
    // Gives the option's text, or nullptr when the option is absent; an option given with an empty
    // value still counts as given, so `--serial ""` clears the serial.
    const auto given = [&](const char* option) -> const QString* {
        const auto at = options.fields.find(QLatin1String(option));
        return at == options.fields.end() ? nullptr : &at->second;
    };
    if (const QString* serial = given("--serial"))
        meter.Serial = serial->trimmed();
    if (const QString* certificate = given("--certificate"))
        meter.Certificate = certificate->trimmed();
    // --valid-until and --error-limit are parsed straight into the entry by CliDateOf and
    // CliNumberOf.
    if (const QString* day = given("--valid-until"))
        CliDateOf(*day, meter.ValidUntil);
    if (const QString* limit = given("--error-limit"))
        CliNumberOf(*limit, meter.ErrorLimitPercent);
    // The version text was overwritten with options.meterVersion above, so the entry is written
    // under exactly the text the command line gave.
    SetMeter(journal, meter);
    out.Say(Tr(adding ? Texts::MeterAdded : Texts::MeterChanged).arg(options.meterVersion));
    return ceOk;
}

// The same JSON array and text table that Show uses for its register, with no laboratory details;
// an empty register gives [] or the header alone.
int List(const Journal& journal, bool json, CliOutput& out)
{
    const std::vector<RegisteredMeter> meters = MetersOf(journal);
    if (json)
        return out.Json(QJsonDocument(JsonOf(meters)));
    return out.Lines(MeterLines(meters));
}

} // namespace

// Each case returns its handler's exit code. A value outside the listed commands falls through to
// ceFailure, cast to int so that every return in the lambda has the same type.
int RunLaboratoryCommand(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) {
        switch (options.laboratoryCommand) {
        case LaboratoryCommand::Show:
            return Show(journal, options.json, out);
        case LaboratoryCommand::Set:
            return Set(journal, options, out);
        case LaboratoryCommand::MeterAdd:
            return SetMeterEntry(journal, options, true, out);
        case LaboratoryCommand::MeterSet:
            return SetMeterEntry(journal, options, false, out);
        case LaboratoryCommand::MeterList:
            return List(journal, options.json, out);
        }
        return static_cast<int>(ceFailure);
    });
}
