// The meter's checks on reference materials: the materials' own changes, the
// checks and their figures, the control chart, and the warnings.

#include "journal/JournalChecks.h"

#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"
#include "journal/SampleRows.h"
#include "tables/MeasurementUncertainty.h"
#include "texts/Language.h"
#include "texts/Plural.h"

#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

namespace Texts {
// Each pair holds the Russian text at index 0 and the English at index 1 (see In). Callers fill
// the %n places with QString::arg.
const TextPair NoName = {QStringLiteral("Эталон: укажите название."), QStringLiteral("Reference: give its name.")};
const TextPair BadValue = {
    QStringLiteral("Эталон «%1»: аттестованное значение λ должно быть числом больше 0 Вт/(м·К)."),
    QStringLiteral("Reference '%1': the certified value λ must be a number above 0 W/(m·K).")};
const TextPair BadUncertainty = {
    QStringLiteral("Эталон «%1»: расширенная неопределённость U (k = 2) должна быть числом больше 0 и меньше "
                   "аттестованного значения."),
    QStringLiteral("Reference '%1': the expanded uncertainty U (k = 2) must be a number above 0 and below the "
                   "certified value.")};
const TextPair ReferenceTaken = {QStringLiteral("В журнале %1 уже есть эталон «%2»."),
                                 QStringLiteral("The journal %1 already has the reference '%2'.")};
const TextPair NoReference = {QStringLiteral("В журнале %1 нет эталона «%2»."),
                              QStringLiteral("The journal %1 has no reference '%2'.")};
const TextPair NoMeter = {QStringLiteral("В реестре приборов журнала %1 нет прибора «%2»."),
                          QStringLiteral("The register of meters of the journal %1 has no meter '%2'.")};
const TextPair NoCheckName = {QStringLiteral("Проверка: укажите её название."),
                              QStringLiteral("Check: give its name.")};
const TextPair NoMeasurements = {QStringLiteral("Проверка «%1»: нет измерений."),
                                 QStringLiteral("Check '%1': no measurements.")};
// %1 the check, %2 the meter chosen, %3 the meter the measurements came from.
const TextPair OtherMeter = {
    QStringLiteral("Проверка «%1» прибора «%2»: среди измерений есть считанные с прибора «%3»."),
    QStringLiteral("Check '%1' of meter '%2': some of its measurements were read from meter '%3'.")};

// %1 the meter.
const TextPair Meter = {QStringLiteral("прибор «%1»"), QStringLiteral("meter '%1'")};
// Used in place of Meter when the register gives a serial number. The no-break spaces keep the
// number on one line with its sign.
const TextPair MeterSerial = {QStringLiteral("прибор «%1», зав.\u00a0№\u00a0%2"),
                              QStringLiteral("meter '%1', serial No.\u00a0%2")};
// Appended, with its leading space, to a warning's sentence only when the warning counts
// measurements (Measurements above 0).
const TextPair Concerns = {QStringLiteral(" Измерений: %1."), QStringLiteral(" Measurements: %1.")};
// %1 the meter, %2 the last valid day.
const TextPair Expired = {QStringLiteral("Поверка: %1 — срок поверки истёк (действовала по %2)."),
                          QStringLiteral("Verification: %1 — its verification has expired (valid until %2).")};
const TextPair ExpiredOnDays = {
    QStringLiteral("Поверка: %1 — измерения сделаны после окончания срока поверки (действовала по %2)."),
    QStringLiteral("Verification: %1 — measurements were made after its verification expired (valid until %2).")};
// %1 the meter, %2 the check, %3 its day, %4 the reference, %5 E_n with the
// result ("E_n = 40,24 — не пройдена"), which the sentence does not repeat.
const TextPair Failed = {QStringLiteral("Проверка по эталону: %1 — последняя проверка «%2» (%3, эталон «%4»): %5."),
                         QStringLiteral("Reference check: %1 — the last check '%2' (%3, reference '%4'): %5.")};
// %1 the meter, %2 the interval (IntervalText), %3 the last check's day.
const TextPair Overdue = {QStringLiteral("Проверка по эталону: %1 — не проверялся дольше %2 (последняя проверка %3)."),
                          QStringLiteral("Reference check: %1 — not checked for more than %2 (last check %3).")};
const TextPair NeverChecked = {QStringLiteral("Проверка по эталону: %1 — ни разу не проверялся по эталону."),
                               QStringLiteral("Reference check: %1 — never checked on a reference.")};
// %1 the meter, %2 the interval (IntervalText), %3 the first day without, %4 the last check's day or "none".
const TextPair NoCheckBefore = {
    QStringLiteral("Проверка по эталону: %1 — нет проверки за %2 до измерений от %3 (последняя проверка: %4)."),
    QStringLiteral("Reference check: %1 — no check within %2 before the measurements of %3 (last check: %4).")};
// Stands in NoCheckBefore for the last check's day when no check was in force before the
// measurements.
const TextPair NoneBefore = {QStringLiteral("нет"), QStringLiteral("none")};
// %1 the meter, %2 the check, %3 the reference, %4 its last valid day.
const TextPair ReferenceRunOut = {
    QStringLiteral("Проверка по эталону: %1 — проверка «%2» сделана по эталону «%3» с истёкшим сертификатом "
                   "(действовал по %4)."),
    QStringLiteral("Reference check: %1 — the check '%2' used the reference '%3' after its certificate expired "
                   "(valid until %4).")};
// For a version text that is present on the measurements but has no entry in the register.
const TextPair Unregistered = {
    QStringLiteral("Поверка и проверки: %1 не внесён в реестр приборов лаборатории, его поверка и проверки "
                   "неизвестны."),
    QStringLiteral("Verification and checks: %1 is not in the laboratory's register of meters; its verification "
                   "and checks are unknown.")};
// For measurements with no meter version text at all, so no meter can even be named.
const TextPair Unknown = {
    QStringLiteral("Поверка и проверки: прибор измерений, взятых из файлов, неизвестен; его поверку и проверки "
                   "подтвердить нельзя."),
    QStringLiteral("Verification and checks: the meter of measurements taken from files is unknown; its "
                   "verification and checks cannot be confirmed.")};
// %1 the meter, %2 the check, %3 its day, %4 the reference, %5 its result.
const TextPair Last = {
    QStringLiteral("Последняя проверка по эталону перед измерениями (%1): «%2», %3, эталон «%4», %5."),
    QStringLiteral("Last reference check before the measurements (%1): '%2', %3, reference '%4', %5.")};
const TextPair NoLast = {QStringLiteral("Проверки по эталону перед измерениями (%1) не было."),
                         QStringLiteral("No reference check before the measurements (%1).")};
// These three fill the result place of Failed and Last. NoError is used when the figures give no
// E_n value.
const TextPair Passed = {QStringLiteral("E_n = %1 — пройдена"), QStringLiteral("E_n = %1 — passed")};
const TextPair NotPassed = {QStringLiteral("E_n = %1 — не пройдена"), QStringLiteral("E_n = %1 — failed")};
const TextPair NoError = {QStringLiteral("E_n не вычисляется — не пройдена"),
                          QStringLiteral("no E_n can be worked out — not passed")};
const TextPair NotMeasured = {QStringLiteral("нет измерений"), QStringLiteral("no measurements")};
const TextPair MeterNotKnown = {QStringLiteral("прибор неизвестен"), QStringLiteral("meter not known")};
} // namespace Texts

// Any language value other than 1 falls back to index 0, so 1 selects English and every other
// value Russian.
const QString& In(const TextPair& pair, std::int8_t language)
{
    return pair[language == 1 ? 1 : 0];
}

// The check's moments as seconds of the meter's clock read as UTC, as the
// journal keeps them.
qint64 ClockSeconds(const QDateTime& moment)
{
    // The date and time are taken as the meter's clock reads them and tagged UTC, so no local
    // offset or daylight saving shifts them. Two readings one minute apart always differ by 60
    // here, on any computer.
    return QDateTime(moment.date(), moment.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

qint64 ClockSeconds(const Measurement& m)
{
    // Measurements go through the same scale of seconds as checks so that CheckInForce can compare
    // them directly.
    return MomentOf(m);
}

// An empty problem text means there is nothing to refuse. Any other text becomes the
// JournalError's message.
void Refuse(const QString& problem)
{
    if (!problem.isEmpty())
        throw JournalError(problem);
}

// Every check of the journal with its measurements' values and moments,
// its reference and its meter, in the order of their moments.
std::vector<CheckRun> ReadChecks(const Journal& journal)
{
    // References and meters are read once into maps keyed by id, so each check row is joined to
    // them without further queries.
    const JournalConnection& c = ConnectionOf(journal);
    std::map<qint64, ReferenceMaterial> references;
    for (const ReferenceMaterial& reference : ReferenceMaterialsOf(journal))
        references[reference.Id] = reference;
    std::map<qint64, RegisteredMeter> meters;
    for (const RegisteredMeter& meter : MetersOf(journal))
        meters[meter.Id] = meter;
    // Both queries run inside c.Read's callback. The samples query fills read and places; the
    // members query then uses places to append values to the right check.
    std::vector<CheckRun> checks = c.Read([&] {
        std::vector<CheckRun> read;
        std::map<qint64, std::size_t> places;
        QSqlQuery samples =
            c.Prepare(QStringLiteral("SELECT %1 FROM samples WHERE kind = ? ORDER BY id").arg(kSampleColumns));
        samples.addBindValue(static_cast<int>(SampleKind::Check));
        c.Run(samples);
        while (NextRow(samples)) {
            CheckRun check;
            check.Sample = SampleOfRow(samples);
            const auto reference = references.find(check.Sample.ReferenceId);
            const auto meter = meters.find(check.Sample.MeterId);
            // A check names both; one that lost either is no check to judge.
            if (reference == references.end() || meter == meters.end())
                continue;
            check.Reference = reference->second;
            check.Meter = meter->second;
            // places maps a check's sample id to its index in read. Checks skipped above get no
            // entry, so their member rows are ignored below.
            places[check.Sample.Id] = read.size();
            read.push_back(std::move(check));
        }
        // finish releases the first query's result set before the members query is prepared on the
        // same connection.
        samples.finish();
        // Withdrawn measurements and those excluded from that sample are left out. Rows come
        // ordered by sample, then moment, then record number, so for each check the first row seen
        // sets First and the last sets Last.
        QSqlQuery members = c.Prepare(
            QStringLiteral("SELECT sm.sample_id, m.moment, m.value_key FROM sample_members sm "
                           "JOIN samples s ON s.id = sm.sample_id JOIN measurements m ON m.id = sm.measurement_id "
                           "WHERE s.kind = ? "
                           "AND NOT EXISTS (SELECT 1 FROM withdrawals w WHERE w.measurement_id = m.id) "
                           "AND NOT EXISTS (SELECT 1 FROM sample_exclusions e WHERE e.sample_id = sm.sample_id "
                           "AND e.measurement_id = m.id) "
                           "ORDER BY sm.sample_id, m.moment, m.record_number"));
        members.addBindValue(static_cast<int>(SampleKind::Check));
        c.Run(members);
        while (NextRow(members)) {
            const auto place = places.find(members.value(0).toLongLong());
            if (place == places.end())
                continue;
            CheckRun& check = read[place->second];
            const QDateTime moment = MeterClock(members.value(1).toLongLong());
            if (check.Values.empty())
                check.First = moment;
            check.Last = moment;
            // value_key holds the value in ten-thousandths, so a key of 12345 becomes 1.2345.
            check.Values.push_back(members.value(2).toLongLong() / 10000.0);
        }
        return read;
    });
    // The figures are worked out after the read, outside the callback. They take the collected
    // values, the meter's error limit, and the reference's certified value and expanded
    // uncertainty.
    for (CheckRun& check : checks)
        check.Figures = ReferenceCheckOf(check.Values, check.Meter.ErrorLimitPercent, check.Reference.CertifiedValue,
                                         check.Reference.ExpandedUncertainty);
    // Checks whose Measured() holds come first, in the order of their last moments; the rest
    // follow by name. stable_sort keeps the query's id order among measured checks that end in the
    // same second.
    std::stable_sort(checks.begin(), checks.end(), [](const CheckRun& a, const CheckRun& b) {
        if (a.Measured() != b.Measured())
            return a.Measured();
        if (!a.Measured())
            return a.Sample.Name < b.Sample.Name;
        return ClockSeconds(a.Last) < ClockSeconds(b.Last);
    });
    return checks;
}

// Looks the meter up by its version text. When the register has none, it throws JournalError
// naming the journal and the version.
RegisteredMeter KnownMeter(const Journal& journal, const QString& version)
{
    const std::optional<RegisteredMeter> meter = MeterOfVersion(journal, version);
    if (!meter)
        throw JournalError(Tr(Texts::NoMeter).arg(journal.Location().Describe(), version));
    return *meter;
}

// Looks the reference up by name. When the journal has none, it throws JournalError naming the
// journal and the reference.
ReferenceMaterial KnownReference(const Journal& journal, const QString& name)
{
    const std::optional<ReferenceMaterial> reference = ReferenceMaterialNamed(journal, name);
    if (!reference)
        throw JournalError(Tr(Texts::NoReference).arg(journal.Location().Describe(), name));
    return *reference;
}

// The check's sample, once the measurements are known to fit it.
CheckRun AddCheckOf(Journal& journal, const NewCheck& check, const std::vector<JournalEntry>& entries)
{
    // The name, the reference, the meter and the measurements are checked in that order, so the
    // first one missing is the one reported. An empty list is refused only after the reference and
    // meter are confirmed.
    if (check.Name.isEmpty())
        throw JournalError(Tr(Texts::NoCheckName));
    const ReferenceMaterial reference = KnownReference(journal, check.ReferenceName);
    const RegisteredMeter meter = KnownMeter(journal, check.MeterVersion);
    if (entries.empty())
        throw JournalError(Tr(Texts::NoMeasurements).arg(check.Name));
    // Measurements of unknown meter (empty version text) are accepted. Any other version must
    // match the chosen meter's, and the first one that differs is named in the error.
    for (const JournalEntry& entry : entries)
        if (!entry.Source.MeterVersion.isEmpty() && entry.Source.MeterVersion != meter.VersionText)
            throw JournalError(Tr(Texts::OtherMeter).arg(check.Name, meter.VersionText, entry.Source.MeterVersion));
    JournalSample sample;
    sample.Name = check.Name;
    sample.Kind = SampleKind::Check;
    sample.ReferenceId = reference.Id;
    sample.MeterId = meter.Id;
    sample.Operator = check.Operator;
    sample.Notes = check.Notes;
    sample.Material = reference.Name;
    std::vector<qint64> ids;
    ids.reserve(entries.size());
    for (const JournalEntry& entry : entries)
        ids.push_back(entry.Id);
    // AddSample throws JournalError when the name is already taken. Ids the journal does not know
    // are left out of the sample.
    journal.AddSample(sample, ids);
    // The new check is read back, with its figures, by reading every check and picking the one of
    // this name. ReadChecks drops checks whose reference or meter is not found; then no run comes
    // back and NoMeasurements is thrown.
    for (CheckRun& run : ReadChecks(journal))
        if (run.Sample.Name == check.Name)
            return run;
    throw JournalError(Tr(Texts::NoMeasurements).arg(check.Name));
}

QString DayText(const QDate& day, std::int8_t language)
{
    // English (1) writes the year first with dashes; every other language writes the day first
    // with dots.
    return day.toString(language == 1 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd.MM.yyyy"));
}

// The serial, where the register gives one, follows the version in the text; an empty serial
// leaves only the version.
QString MeterText(const QString& version, const QString& serial, std::int8_t language)
{
    return serial.isEmpty() ? In(Texts::Meter, language).arg(version)
                            : In(Texts::MeterSerial, language).arg(version, serial);
}

// The check in force at a moment: the last check of the meter done at or
// before it, from checks in the order of their moments.
const CheckRun* CheckInForce(const std::vector<const CheckRun*>& checks, qint64 moment)
{
    const CheckRun* inForce = nullptr;
    for (const CheckRun* check : checks) {
        // The checks are in the order of their last moments, so the first one ending after the
        // moment ends the search. A check ending exactly at the moment still counts. For example,
        // checks ending at 100 and 200 seconds and a moment of 150 give the first.
        if (ClockSeconds(check->Last) > moment)
            break;
        inForce = check;
    }
    return inForce;
}

struct MeterMeasurements {
    std::vector<JournalEntry> Entries; // in the order of their moments
};

// The measurements of the ids grouped by their meter's version text (empty:
// not known), each group in the order of their moments.
std::map<QString, MeterMeasurements> MeasurementsByMeter(const Journal& journal, const std::vector<qint64>& ids)
{
    std::map<QString, MeterMeasurements> groups;
    if (ids.empty())
        return groups;
    // An Ids filter with the default order lists by moment, then record number, and leaves
    // withdrawn measurements out. So each group comes out in moment order, and withdrawn ids raise
    // no warnings.
    JournalFilter filter;
    filter.Ids = ids;
    for (JournalEntry& entry : journal.List(filter))
        groups[entry.Source.MeterVersion].Entries.push_back(std::move(entry));
    return groups;
}

// Keeps ReadChecks' order of last moments, which CheckInForce relies on. Only checks whose
// Measured() holds and whose meter has this version text are kept.
std::vector<const CheckRun*> MeasuredChecksOf(const std::vector<CheckRun>& checks, const QString& version)
{
    std::vector<const CheckRun*> of;
    for (const CheckRun& check : checks)
        if (check.Measured() && check.Meter.VersionText == version)
            of.push_back(&check);
    return of;
}

// A warning per kind and check, counting the measurements it concerns.
class Warnings {
public:
    // Merges a warning into a held one of the same kind and meter when either has no check or both
    // name the same check sample, adding the counts; otherwise it is held as new. For example, two
    // NoCheckWithinInterval warnings for measurements under the same check become one with
    // Measurements 2.
    void Add(CheckWarning warning)
    {
        for (CheckWarning& held : held_)
            if (held.Kind == warning.Kind && held.MeterVersion == warning.MeterVersion &&
                (!held.Check || !warning.Check || held.Check->Sample.Id == warning.Check->Sample.Id)) {
                held.Measurements += warning.Measurements;
                return;
            }
        held_.push_back(std::move(warning));
    }
    std::vector<CheckWarning> Take() { return std::move(held_); }

private:
    std::vector<CheckWarning> held_;
};

} // namespace

// Returns the first problem found, in the current language, or an empty string when the material
// may be kept. NaN and infinities fail the isfinite tests. A value of 0.5 with U of 0.5 fails,
// since U must be strictly below the value.
QString ReferenceMaterialProblem(const ReferenceMaterial& material)
{
    if (material.Name.trimmed().isEmpty())
        return Tr(Texts::NoName);
    if (!std::isfinite(material.CertifiedValue) || material.CertifiedValue <= 0)
        return Tr(Texts::BadValue).arg(material.Name);
    if (!std::isfinite(material.ExpandedUncertainty) || material.ExpandedUncertainty <= 0 ||
        material.ExpandedUncertainty >= material.CertifiedValue)
        return Tr(Texts::BadUncertainty).arg(material.Name);
    return {};
}

qint64 AddReferenceMaterial(const Journal& journal, const ReferenceMaterial& material)
{
    // Validation comes before the name test, so an invalid material reports its own problem even
    // when its name is already taken.
    Refuse(ReferenceMaterialProblem(material));
    if (ReferenceMaterialNamed(journal, material.Name))
        throw JournalError(Tr(Texts::ReferenceTaken).arg(journal.Location().Describe(), material.Name));
    return SetReferenceMaterial(journal, material);
}

void ChangeReferenceMaterial(const Journal& journal, const ReferenceMaterial& material)
{
    // The material must already exist under this name (else NoReference) before its values are
    // checked.
    KnownReference(journal, material.Name);
    Refuse(ReferenceMaterialProblem(material));
    SetReferenceMaterial(journal, material);
}

// An empty version or reference name sets no condition. A non-empty one that the journal does not
// know throws instead of giving an empty list.
std::vector<CheckRun> ChecksOf(const Journal& journal, const CheckSelection& selection)
{
    std::optional<qint64> meter;
    std::optional<qint64> reference;
    if (!selection.MeterVersion.isEmpty())
        meter = KnownMeter(journal, selection.MeterVersion).Id;
    if (!selection.ReferenceName.isEmpty())
        reference = KnownReference(journal, selection.ReferenceName).Id;
    std::vector<CheckRun> checks = ReadChecks(journal);
    std::erase_if(checks, [&](const CheckRun& check) {
        return (meter && check.Meter.Id != *meter) || (reference && check.Reference.Id != *reference);
    });
    return checks;
}

CheckRun AddCheck(Journal& journal, const NewCheck& check, const JournalFilter& members)
{
    // The filter's own order, Offset and Limit decide which entries, and so which ids, become
    // members.
    return AddCheckOf(journal, check, journal.List(members));
}

CheckRun AddCheck(Journal& journal, const NewCheck& check, const std::vector<qint64>& ids)
{
    std::vector<JournalEntry> entries;
    // With no ids, the listing is skipped and the empty list reaches AddCheckOf. That refuses with
    // NoMeasurements after checking the name, reference and meter.
    if (!ids.empty()) {
        JournalFilter filter;
        filter.Ids = ids;
        entries = journal.List(filter);
    }
    return AddCheckOf(journal, check, entries);
}

CheckChart ControlChartOfChecks(const Journal& journal, const QString& meterVersion, const QString& referenceName)
{
    CheckChart chart;
    chart.Meter = KnownMeter(journal, meterVersion);
    chart.Reference = KnownReference(journal, referenceName);
    std::vector<ControlCheck> points;
    // Checks without measurements are left out of both the points and the listed checks. Each
    // point is a check's last moment with its mean, in the order of last moments.
    for (CheckRun& check : ChecksOf(journal, {meterVersion, referenceName})) {
        if (!check.Measured())
            continue;
        points.push_back({check.Last, *check.Figures.Lab.Figures.Mean});
        chart.Checks.push_back(std::move(check));
    }
    // The certified value and the meter's error limit are passed along with the points.
    chart.Chart = ControlChartOf(points, chart.Reference.CertifiedValue, chart.Meter.ErrorLimitPercent);
    return chart;
}

std::vector<CheckWarning> MeterCheckWarnings(const Journal& journal, const QDate& today)
{
    const int interval = LaboratoryOf(journal).CheckIntervalDays;
    const std::vector<CheckRun> checks = ReadChecks(journal);
    // Measurements stays 0 in every warning here, so their texts carry no count.
    std::vector<CheckWarning> warnings;
    for (const RegisteredMeter& meter : MetersOf(journal)) {
        CheckWarning warning;
        warning.MeterVersion = meter.VersionText;
        warning.MeterSerial = meter.Serial;
        // A meter with no valid-until day is never reported expired. Only a today strictly after
        // that day is.
        if (meter.ValidUntil.isValid() && today > meter.ValidUntil) {
            warning.Kind = CheckWarningKind::VerificationExpired;
            warning.Day = meter.ValidUntil;
            warnings.push_back(warning);
        }
        // Day is cleared, so the interval warning takes the form without a day in
        // CheckWarningText: Overdue, or NeverChecked when there is no check.
        warning.Day = {};
        const std::vector<const CheckRun*> of = MeasuredChecksOf(checks, meter.VersionText);
        const CheckRun* last = nullptr;
        // Checks ending after today are ignored. Because of moment order, the last remaining one
        // is the latest check done by today.
        for (const CheckRun* check : of)
            if (check->Last.date() <= today)
                last = check;
        // daysTo counts whole days. With an interval of 30, a check 31 days ago warns and one 30
        // days ago does not.
        if (!last || last->Last.date().daysTo(today) > interval) {
            warning.Kind = CheckWarningKind::NoCheckWithinInterval;
            warning.IntervalDays = interval;
            if (last)
                warning.Check = *last;
            warnings.push_back(warning);
        }
        // Without a check there is no failure or expired reference to report.
        if (!last)
            continue;
        warning.Check = *last;
        // IntervalDays is zeroed because the remaining kinds do not use it. The same object is
        // copied on each push, so every field set earlier carries over unless reset.
        warning.IntervalDays = 0;
        if (!last->Passed()) {
            warning.Kind = CheckWarningKind::LastCheckFailed;
            warnings.push_back(warning);
        }
        if (last->ReferenceExpired()) {
            warning.Kind = CheckWarningKind::ReferenceExpired;
            warnings.push_back(warning);
        }
    }
    return warnings;
}

std::vector<CheckWarning> MeasurementCheckWarnings(const Journal& journal, const std::vector<qint64>& ids)
{
    const std::map<QString, MeterMeasurements> groups = MeasurementsByMeter(journal, ids);
    if (groups.empty())
        return {};
    const int interval = LaboratoryOf(journal).CheckIntervalDays;
    const std::vector<CheckRun> checks = ReadChecks(journal);
    Warnings warnings;
    for (const auto& [version, group] : groups) {
        CheckWarning base;
        base.MeterVersion = version;
        // Each measurement counts 1, and Warnings::Add sums the counts of warnings it merges.
        base.Measurements = 1;
        // A whole group without version text becomes one UnknownMeter warning, and an unregistered
        // version one UnregisteredMeter warning, each counting all its measurements. Neither has
        // checks to judge.
        if (version.isEmpty()) {
            base.Kind = CheckWarningKind::UnknownMeter;
            base.Measurements = static_cast<int>(group.Entries.size());
            warnings.Add(base);
            continue;
        }
        const std::optional<RegisteredMeter> meter = MeterOfVersion(journal, version);
        if (!meter) {
            base.Kind = CheckWarningKind::UnregisteredMeter;
            base.Measurements = static_cast<int>(group.Entries.size());
            warnings.Add(base);
            continue;
        }
        base.MeterSerial = meter->Serial;
        const std::vector<const CheckRun*> of = MeasuredChecksOf(checks, version);
        for (const JournalEntry& entry : group.Entries) {
            const QDate day = entry.Taken.Date;
            // Expiry is judged by the measurement's own day, not by today.
            if (meter->ValidUntil.isValid() && day > meter->ValidUntil) {
                CheckWarning warning = base;
                warning.Kind = CheckWarningKind::VerificationExpired;
                warning.Day = meter->ValidUntil;
                warnings.Add(warning);
            }
            const CheckRun* inForce = CheckInForce(of, ClockSeconds(entry.Taken));
            // For example, with an interval of 30, a measurement 31 days after the check in force
            // warns and names that check. A measurement before any check warns with no check
            // named.
            if (!inForce || inForce->Last.date().daysTo(day) > interval) {
                CheckWarning warning = base;
                warning.Kind = CheckWarningKind::NoCheckWithinInterval;
                warning.Day = day;
                warning.IntervalDays = interval;
                if (inForce)
                    warning.Check = *inForce;
                warnings.Add(warning);
            }
            // Only a check in force can have failed or used an expired reference. Measurements
            // sharing that check merge into one warning of each kind.
            if (!inForce)
                continue;
            CheckWarning warning = base;
            warning.Check = *inForce;
            if (!inForce->Passed()) {
                warning.Kind = CheckWarningKind::LastCheckFailed;
                warnings.Add(warning);
            }
            if (inForce->ReferenceExpired()) {
                warning.Kind = CheckWarningKind::ReferenceExpired;
                warnings.Add(warning);
            }
        }
    }
    return warnings.Take();
}

std::vector<LastCheck> LastChecksBefore(const Journal& journal, const std::vector<qint64>& ids)
{
    const std::map<QString, MeterMeasurements> groups = MeasurementsByMeter(journal, ids);
    if (groups.empty())
        return {};
    const std::vector<CheckRun> checks = ReadChecks(journal);
    std::vector<LastCheck> lasts;
    for (const auto& [version, group] : groups) {
        LastCheck last;
        last.MeterVersion = version;
        // Only the group's first measurement is looked at; the check in force before it is
        // reported along with its day. Groups are never empty, so front() is valid.
        const Measurement& first = group.Entries.front().Taken;
        last.FirstDay = first.Date;
        // Measurements of unknown meter get no check. LastCheckText then reports that none was
        // made.
        if (!version.isEmpty())
            if (const CheckRun* check = CheckInForce(MeasuredChecksOf(checks, version), ClockSeconds(first)))
                last.Check = *check;
        lasts.push_back(std::move(last));
    }
    return lasts;
}

QString CheckDayText(const QDate& day, std::int8_t language)
{
    return DayText(day, language);
}

QString CheckResultText(const CheckRun& check, std::int8_t language)
{
    // Unmeasured checks, and checks whose figures give no E_n, are reported before the pass test.
    if (!check.Measured())
        return In(Texts::NotMeasured, language);
    if (!check.Figures.Error.Value)
        return In(Texts::NoError, language);
    // E_n is written with two decimals: a point for English (1), a comma otherwise.
    const QString value =
        DecimalText(*check.Figures.Error.Value, 2, language == 1 ? QLatin1Char('.') : QLatin1Char(','));
    return In(check.Passed() ? Texts::Passed : Texts::NotPassed, language).arg(value);
}

namespace {

// Russian's abbreviation serves every count; English counts its days.
QString IntervalText(int days, std::int8_t language)
{
    if (language != 1)
        return QStringLiteral("%1\u00a0дн.").arg(days);
    return PluralEn(days, QStringLiteral("%1 day"), QStringLiteral("%1 days")).arg(days);
}

} // namespace

QString CheckWarningText(const CheckWarning& warning, std::int8_t language)
{
    const QString meter = MeterText(warning.MeterVersion, warning.MeterSerial, language);
    // The count sentence is added only for warnings about measurements; warnings from
    // MeterCheckWarnings have a count of 0.
    const QString concerns =
        warning.Measurements > 0 ? In(Texts::Concerns, language).arg(warning.Measurements) : QString();
    const auto checkDay = [&] { return warning.Check ? DayText(warning.Check->Last.date(), language) : QString(); };
    switch (warning.Kind) {
    case CheckWarningKind::VerificationExpired:
        // A warning that counts measurements says they were made after expiry. One about the meter
        // alone says its verification has expired.
        return In(warning.Measurements > 0 ? Texts::ExpiredOnDays : Texts::Expired, language)
                   .arg(meter, DayText(warning.Day, language)) +
               concerns;
    case CheckWarningKind::LastCheckFailed:
        return In(Texts::Failed, language)
                   .arg(meter, warning.Check->Sample.Name, checkDay(), warning.Check->Reference.Name,
                        CheckResultText(*warning.Check, language)) +
               concerns;
    case CheckWarningKind::NoCheckWithinInterval:
        // A valid Day marks a warning about measurements: it names their first day without a
        // check, and the check in force or "none". Without a Day, a meter with no check is
        // NeverChecked and one with an old check is Overdue.
        if (warning.Day.isValid())
            return In(Texts::NoCheckBefore, language)
                       .arg(meter, IntervalText(warning.IntervalDays, language), DayText(warning.Day, language),
                            warning.Check ? checkDay() : In(Texts::NoneBefore, language)) +
                   concerns;
        if (!warning.Check)
            return In(Texts::NeverChecked, language).arg(meter);
        return In(Texts::Overdue, language).arg(meter, IntervalText(warning.IntervalDays, language), checkDay());
    case CheckWarningKind::ReferenceExpired:
        return In(Texts::ReferenceRunOut, language)
                   .arg(meter, warning.Check->Sample.Name, warning.Check->Reference.Name,
                        DayText(warning.Check->Reference.ValidUntil, language)) +
               concerns;
    case CheckWarningKind::UnregisteredMeter:
        return In(Texts::Unregistered, language).arg(meter) + concerns;
    case CheckWarningKind::UnknownMeter:
        return In(Texts::Unknown, language) + concerns;
    }
    return {};
}

QString LastCheckText(const LastCheck& last, std::int8_t language)
{
    // The meter is named by its version text alone, or by the MeterNotKnown text when the
    // measurements carry none.
    const QString meter = last.MeterVersion.isEmpty() ? In(Texts::MeterNotKnown, language) : last.MeterVersion;
    if (!last.Check)
        return In(Texts::NoLast, language).arg(meter);
    return In(Texts::Last, language)
        .arg(meter, last.Check->Sample.Name, DayText(last.Check->Last.date(), language), last.Check->Reference.Name,
             CheckResultText(*last.Check, language));
}
