/*
 * Runs the journal's reference-material and meter-check commands. RunCheckCommand opens the
 * journal through WithJournal, and RunOn hands it to one handler chosen by options.journalCommand.
 * The reference handlers add a reference material or change one from the options.
 * AddCheckOfOptions records a check over the records the journal filter selects. ListReferences
 * and ListChecks print either one JSON document or a header row plus tab-separated lines, and
 * WriteChart writes a control chart to options.output. The handler's exit code is what
 * RunCheckCommand returns.
 */
#include "cli/CliChecks.h"

#include "cli/CliExitCodes.h"
#include "cli/CliOutput.h"
#include "cli/CliTexts.h"
#include "cli/JournalSession.h"
#include "journal/Journal.h"
#include "journal/JournalChecks.h"
#include "output/checks/ControlChartPicture.h"
#include "platform/FileReplacement.h"
#include "platform/Locale.h"
#include "texts/Plural.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

namespace Texts {
// Header row of the plain-text reference list: five tab-separated columns, in the same order as
// the cells ListReferences builds for each reference, so the two must change together.
const TextPair ReferenceHeaders = {
    QStringLiteral("Эталон\tλ, Вт/(м·К)\tU (k = 2), Вт/(м·К)\tСертификат\tДействителен до"),
    QStringLiteral("Reference\tλ, W/(m·K)\tU (k = 2), W/(m·K)\tCertificate\tValid until")};
// Thirteen columns, matching the cells ListChecks builds for each check one for one; adding or
// moving a cell there means editing both language strings here.
const TextPair CheckHeaders = {
    QStringLiteral("Проверка\tДата\tПрибор\tЭталон\tn\tx̄\tu_c\tU_lab\tk\tλ_ref\tU_ref\tE_n\tИтог"),
    QStringLiteral("Check\tDate\tMeter\tReference\tn\tx̄\tu_c\tU_lab\tk\tλ_ref\tU_ref\tE_n\tResult")};
// Last cell of a check's text row, chosen by CheckRun::Passed.
const TextPair Passed = {QStringLiteral("пройдена"), QStringLiteral("passed")};
const TextPair Failed = {QStringLiteral("не пройдена"), QStringLiteral("failed")};
// %1 the name.
const TextPair ReferenceAdded = {QStringLiteral("Эталон \"%1\" добавлен"), QStringLiteral("Reference \"%1\" added")};
const TextPair ReferenceChanged = {QStringLiteral("Эталон \"%1\" изменён"), QStringLiteral("Reference \"%1\" changed")};
const TextPair NoReference = {QStringLiteral("В журнале %1 нет эталона \"%2\"."),
                              QStringLiteral("The journal %1 has no reference \"%2\".")};
// %1 the check, %2 n, %3 x̄, %4 U_lab, %5 its result.
const TextPair CheckMade = {QStringLiteral("Проверка \"%1\": n = %2, x̄ = %3, U_lab = %4; %5"),
                            QStringLiteral("Check \"%1\": n = %2, x̄ = %3, U_lab = %4; %5")};
// Three Russian forms and two English forms, from which Counted picks the one that fits the number
// of checks on the chart.
const CountedText ChartWritten = {
    QStringLiteral("Контрольная карта: %1 проверка"), QStringLiteral("Контрольная карта: %1 проверки"),
    QStringLiteral("Контрольная карта: %1 проверок"), QStringLiteral("Control chart: %1 check"),
    QStringLiteral("Control chart: %1 checks")};
} // namespace Texts

// Places after the point for conductivity values (means, certified values, and the reference's own
// uncertainty), while the laboratory's u_c and U_lab get kUncertaintyDecimals.
constexpr int kValueDecimals = 4;
constexpr int kUncertaintyDecimals = 5;

// Tabs and line ends inside a field would break the line into cells.
QString Cell(QString text)
{
    // Each tab, LF or CR becomes a space, so "A\tB" is printed as "A B" and the row keeps its
    // column count.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return text;
}

// An invalid date, such as a reference with no valid-until day, becomes JSON null rather than an
// empty string.
QJsonValue DayJson(const QDate& day)
{
    return day.isValid() ? QJsonValue(day.toString(Qt::ISODate)) : QJsonValue();
}

// A missing number becomes null instead of a made-up 0.
QJsonValue NumberJson(const std::optional<double>& number)
{
    return number ? QJsonValue(*number) : QJsonValue();
}

// Invalid moments become null, like days in DayJson.
QJsonValue MomentJson(const QDateTime& moment)
{
    return moment.isValid() ? QJsonValue(moment.toString(Qt::ISODate)) : QJsonValue();
}

// Expects certifiedValue and expandedUncertainty to hold values, since both are dereferenced. A
// missing certificate becomes an empty string, and a missing valid-until day becomes an invalid
// QDate.
int AddReference(const CliOptions& options, Journal& journal, CliOutput& out)
{
    ReferenceMaterial material;
    material.Name = options.referenceName;
    material.CertifiedValue = *options.certifiedValue;
    material.ExpandedUncertainty = *options.expandedUncertainty;
    material.Certificate = options.certificate.value_or(QString());
    material.ValidUntil = options.validUntil.value_or(QDate());
    AddReferenceMaterial(journal, material);
    out.Say(Tr(Texts::ReferenceAdded).arg(material.Name));
    return ceOk;
}

// What is not given stays as it was.
int SetReference(const CliOptions& options, Journal& journal, CliOutput& out)
{
    // An unknown name changes nothing and yields ceJournal, with a message naming the journal's
    // location.
    std::optional<ReferenceMaterial> material = ReferenceMaterialNamed(journal, options.referenceName);
    if (!material) {
        out.Say(Tr(Texts::NoReference).arg(journal.Location().Describe(), options.referenceName));
        return ceJournal;
    }
    // Only the options actually given overwrite fields. With only --certificate, for example, the
    // value, uncertainty and valid-until day keep their stored contents.
    if (options.certifiedValue)
        material->CertifiedValue = *options.certifiedValue;
    if (options.expandedUncertainty)
        material->ExpandedUncertainty = *options.expandedUncertainty;
    if (options.certificate)
        material->Certificate = *options.certificate;
    if (options.validUntil)
        material->ValidUntil = *options.validUntil;
    // The whole merged record is written back, not just the fields that changed.
    ChangeReferenceMaterial(journal, *material);
    out.Say(Tr(Texts::ReferenceChanged).arg(material->Name));
    return ceOk;
}

int ListReferences(const CliOptions& options, Journal& journal, CliOutput& out)
{
    const std::vector<ReferenceMaterial> materials = ReferenceMaterialsOf(journal);
    // --json: one array of objects, where valid_until is null when the day is invalid.
    if (options.json) {
        QJsonArray array;
        for (const ReferenceMaterial& m : materials)
            array.append(QJsonObject{{QStringLiteral("name"), m.Name},
                                     {QStringLiteral("certified_value"), m.CertifiedValue},
                                     {QStringLiteral("expanded_uncertainty"), m.ExpandedUncertainty},
                                     {QStringLiteral("certificate"), m.Certificate},
                                     {QStringLiteral("valid_until"), DayJson(m.ValidUntil)}});
        return out.Json(QJsonDocument(array));
    }
    // Header first, then one line per reference. An invalid ValidUntil prints as an empty cell,
    // because QDate::toString returns an empty string for it.
    QStringList lines{Tr(Texts::ReferenceHeaders)};
    for (const ReferenceMaterial& m : materials)
        lines << QStringList{Cell(m.Name), FormatFixed(m.CertifiedValue, kValueDecimals),
                             FormatFixed(m.ExpandedUncertainty, kValueDecimals), Cell(m.Certificate),
                             m.ValidUntil.toString(Qt::ISODate)}
                     .join(QLatin1Char('\t'));
    return out.Lines(lines);
}

QString ResultText(const CheckRun& check)
{
    return CheckResultText(check, Lang);
}

// The check's name is taken from sampleName, its reference from --reference and its meter from
// --meter. The records it covers are the ones JournalFilterOf(options) selects.
int AddCheckOfOptions(const CliOptions& options, Journal& journal, CliOutput& out)
{
    NewCheck check;
    check.Name = options.sampleName;
    check.ReferenceName = options.referenceName;
    check.MeterVersion = options.meterVersion;
    check.Operator = options.sampleOperator;
    check.Notes = options.notes;
    const CheckRun made = AddCheck(journal, check, JournalFilterOf(options));
    const UncertaintyBudget& lab = made.Figures.Lab;
    // The message assumes the returned check has a mean. U_lab is shown only in the Budget state
    // and as a dash otherwise.
    out.Say(Tr(Texts::CheckMade)
                .arg(made.Sample.Name)
                .arg(made.Values.size())
                .arg(FormatFixed(*lab.Figures.Mean, kValueDecimals),
                     lab.State == UncertaintyState::Budget ? FormatFixed(lab.Expanded, kUncertaintyDecimals)
                                                           : QStringLiteral("—"),
                     ResultText(made)));
    return ceOk;
}

// Stable lowercase names for the JSON "kind" field; a value not listed gives an empty string.
QString KindName(CheckWarningKind kind)
{
    switch (kind) {
    case CheckWarningKind::VerificationExpired:
        return QStringLiteral("verification-expired");
    case CheckWarningKind::LastCheckFailed:
        return QStringLiteral("last-check-failed");
    case CheckWarningKind::NoCheckWithinInterval:
        return QStringLiteral("no-check-within-interval");
    case CheckWarningKind::ReferenceExpired:
        return QStringLiteral("reference-expired");
    case CheckWarningKind::UnregisteredMeter:
        return QStringLiteral("unregistered-meter");
    case CheckWarningKind::UnknownMeter:
        return QStringLiteral("unknown-meter");
    }
    return {};
}

// combined_uncertainty, coverage_factor and expanded_uncertainty are null unless the budget state
// is Budget. en is null when there is no E_n value.
QJsonObject CheckJson(const CheckRun& check)
{
    const UncertaintyBudget& lab = check.Figures.Lab;
    const bool budget = lab.State == UncertaintyState::Budget;
    return {{QStringLiteral("name"), check.Sample.Name},
            {QStringLiteral("meter"), check.Meter.VersionText},
            {QStringLiteral("meter_serial"), check.Meter.Serial},
            {QStringLiteral("reference"), check.Reference.Name},
            {QStringLiteral("first"), MomentJson(check.First)},
            {QStringLiteral("last"), MomentJson(check.Last)},
            {QStringLiteral("n"), static_cast<int>(check.Values.size())},
            {QStringLiteral("mean"), NumberJson(lab.Figures.Mean)},
            {QStringLiteral("combined_uncertainty"), budget ? QJsonValue(lab.Combined) : QJsonValue()},
            {QStringLiteral("coverage_factor"), budget ? QJsonValue(lab.CoverageFactor) : QJsonValue()},
            {QStringLiteral("expanded_uncertainty"), budget ? QJsonValue(lab.Expanded) : QJsonValue()},
            {QStringLiteral("error_limit_known"), lab.ErrorLimitKnown},
            {QStringLiteral("certified_value"), check.Reference.CertifiedValue},
            {QStringLiteral("reference_uncertainty"), check.Reference.ExpandedUncertainty},
            {QStringLiteral("en"), NumberJson(check.Figures.Error.Value)},
            {QStringLiteral("passed"), check.Passed()},
            {QStringLiteral("reference_expired"), check.ReferenceExpired()}};
}

// "check" is null when the warning concerns no particular check, such as a meter that has never
// been checked.
QJsonObject WarningJson(const CheckWarning& warning)
{
    return {{QStringLiteral("kind"), KindName(warning.Kind)},
            {QStringLiteral("meter"), warning.MeterVersion},
            {QStringLiteral("day"), DayJson(warning.Day)},
            {QStringLiteral("check"), warning.Check ? QJsonValue(warning.Check->Sample.Name) : QJsonValue()},
            {QStringLiteral("text"), CheckWarningText(warning, Lang)}};
}

// Gives an empty cell when the figure is absent. The text is still built, which is why callers
// pass value_or(0) as a placeholder that never gets printed.
QString Optional(bool given, const QString& text)
{
    return given ? text : QString();
}

int ListChecks(const CliOptions& options, Journal& journal, CliOutput& out)
{
    // Checks are filtered by meter version and reference name. Warnings are computed for today's
    // date over the register's meters.
    const std::vector<CheckRun> checks = ChecksOf(journal, {options.meterVersion, options.referenceName});
    std::vector<CheckWarning> warnings = MeterCheckWarnings(journal, QDate::currentDate());
    // With --meter, only that meter's warnings are kept; without it, every meter's warnings are
    // reported.
    if (!options.meterVersion.isEmpty())
        std::erase_if(warnings, [&](const CheckWarning& w) { return w.MeterVersion != options.meterVersion; });
    // JSON puts checks and warnings into one object, so nothing goes to standard error.
    if (options.json) {
        QJsonArray checkArray;
        for (const CheckRun& check : checks)
            checkArray.append(CheckJson(check));
        QJsonArray warningArray;
        for (const CheckWarning& warning : warnings)
            warningArray.append(WarningJson(warning));
        return out.Json(QJsonDocument(
            QJsonObject{{QStringLiteral("checks"), checkArray}, {QStringLiteral("warnings"), warningArray}}));
    }
    // Text form: empty cells stand for a missing mean, missing budget figures or a missing E_n.
    QStringList lines{Tr(Texts::CheckHeaders)};
    for (const CheckRun& check : checks) {
        const UncertaintyBudget& lab = check.Figures.Lab;
        const bool budget = lab.State == UncertaintyState::Budget;
        lines << QStringList{Cell(check.Sample.Name),
                             check.Last.date().toString(Qt::ISODate),
                             Cell(check.Meter.VersionText),
                             Cell(check.Reference.Name),
                             QString::number(check.Values.size()),
                             Optional(check.Measured(), FormatFixed(lab.Figures.Mean.value_or(0), kValueDecimals)),
                             Optional(budget, FormatFixed(lab.Combined, kUncertaintyDecimals)),
                             Optional(budget, FormatFixed(lab.Expanded, kUncertaintyDecimals)),
                             Optional(budget, FormatFixed(lab.CoverageFactor, 2)),
                             FormatFixed(check.Reference.CertifiedValue, kValueDecimals),
                             FormatFixed(check.Reference.ExpandedUncertainty, kValueDecimals),
                             Optional(check.Figures.Error.Value.has_value(),
                                      FormatFixed(check.Figures.Error.Value.value_or(0), 2)),
                             Tr(check.Passed() ? Texts::Passed : Texts::Failed)}
                     .join(QLatin1Char('\t'));
    }
    // The rows go out before the warnings, and the exit code is the one from writing the rows, so
    // warnings never turn the command into a failure.
    const int code = out.Lines(lines);
    for (const CheckWarning& warning : warnings)
        out.Warn(CheckWarningText(warning, Lang));
    return code;
}

int WriteChart(const CliOptions& options, Journal& journal, CliOutput& out)
{
    // Expects options.output to have an extension that ChartFileFormatOf recognises, since its
    // result is dereferenced. ReadOnlyOutput passes along whether a read-only target may be
    // replaced.
    const CheckChart chart = ControlChartOfChecks(journal, options.meterVersion, options.referenceName);
    const int error = WriteControlChart(options.output, *ChartFileFormatOf(options.output), chart,
                                        WholeControlChart(chart), options.language, out.ReadOnlyOutput());
    if (error != 0) {
        // A nonzero error is a system error number, reported together with the file name.
        return out.CannotWrite(options.output, error);
    }
    // Three checks, for example, print "Control chart: 3 checks".
    out.Say(Counted(Texts::ChartWritten, static_cast<std::int64_t>(chart.Checks.size())));
    return ceOk;
}

// Journal commands not handled in this file fall to ceFailure.
int RunOn(const CliOptions& options, Journal& journal, CliOutput& out)
{
    switch (options.journalCommand) {
    case JournalCommand::ReferenceAdd:
        return AddReference(options, journal, out);
    case JournalCommand::ReferenceSet:
        return SetReference(options, journal, out);
    case JournalCommand::ReferenceList:
        return ListReferences(options, journal, out);
    case JournalCommand::CheckAdd:
        return AddCheckOfOptions(options, journal, out);
    case JournalCommand::Checks:
        return ListChecks(options, journal, out);
    case JournalCommand::ControlChart:
        return WriteChart(options, journal, out);
    default:
        return ceFailure;
    }
}

} // namespace

// WithJournal opens the journal and expands the --ids ranges before RunOn runs.
int RunCheckCommand(const CliOptions& options, CliOutput& out)
{
    return WithJournal(options, out, [&](Journal& journal) { return RunOn(options, journal, out); });
}
