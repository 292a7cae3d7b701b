/*
 * Turns a report's content into its JSON document, computes its figures, lists missing fields and
 * meter warnings, and compares two such documents into a list of changes. FigureReport resets and
 * fills Figures and each measurement's mark from the included values; ReportJson, MissingFor and
 * the figures' JSON read that result, so FigureReport must run first. ChangesBetween works only on
 * JSON as ReportJson writes it, so the keys written there are the fields it can report. Changes
 * come out in a fixed order: language, sample fields, method, laboratory, meters, measurements in
 * report order, and finally the result.
 */
#include "journal/ReportContent.h"

#include "journal/SampleRows.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

QJsonValue DayJson(const QDate& day)
{
    // An invalid date becomes JSON null, otherwise ISO text such as YYYY-MM-DD.
    return day.isValid() ? QJsonValue(day.toString(Qt::ISODate)) : QJsonValue();
}

QJsonValue NumberJson(const std::optional<double>& number)
{
    // An absent, NaN or infinite number becomes null.
    return number && std::isfinite(*number) ? QJsonValue(*number) : QJsonValue();
}

// JSON has no infinity: ν_eff of a Type B part alone is said by a text.
QJsonValue FigureJson(double figure)
{
    if (std::isinf(figure))
        return figure > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // NaN becomes null.
    return std::isfinite(figure) ? QJsonValue(figure) : QJsonValue();
}

QString MomentText(const QDate& day, const QTime& time)
{
    // The fixed-width ISO text sorts in time order as a plain string, which InReportOrder relies
    // on.
    return QDateTime(day, time).toString(Qt::ISODate);
}

QString UtcText(const QDateTime& moment)
{
    // Converted to UTC so the same instant always gives the same text; an invalid moment becomes
    // an empty string.
    return moment.isValid() ? moment.toUTC().toString(Qt::ISODate) : QString();
}

// Any mark not listed, including None, gives an empty name.
const char* MarkName(ReportMark mark)
{
    switch (mark) {
    case ReportMark::Straggler:
        return "straggler";
    case ReportMark::Outlier:
        return "outlier";
    default:
        return "";
    }
}

// Any state not listed is named "beyond-range".
const char* StateName(UncertaintyState state)
{
    switch (state) {
    case UncertaintyState::Budget:
        return "budget";
    case UncertaintyState::NoValues:
        return "no-values";
    case UncertaintyState::NoUncertainty:
        return "no-uncertainty";
    default:
        return "beyond-range";
    }
}

// Any state other than the two listed is named "no-spread".
const char* GrubbsStateName(GrubbsState state)
{
    switch (state) {
    case GrubbsState::Tested:
        return "tested";
    case GrubbsState::TooFewValues:
        return "too-few-values";
    default:
        return "no-spread";
    }
}

// Any verdict other than the two listed is "consistent".
const char* VerdictName(GrubbsVerdict verdict)
{
    switch (verdict) {
    case GrubbsVerdict::Straggler:
        return "straggler";
    case GrubbsVerdict::Outlier:
        return "outlier";
    default:
        return "consistent";
    }
}

QJsonObject MeasurementJson(const ReportMeasurement& m)
{
    // These keys are what CompareMeasurements diffs field by field; "mark" is written but never
    // compared there.
    return {{QStringLiteral("id"), m.Id},
            {QStringLiteral("record_number"), m.RecordNumber},
            {QStringLiteral("moment"), MomentText(m.Date, m.Time)},
            {QStringLiteral("value"), FigureJson(m.Value)},
            {QStringLiteral("material_ru"), m.MaterialRu},
            {QStringLiteral("material_en"), m.MaterialEn},
            {QStringLiteral("meter"), m.MeterVersion},
            {QStringLiteral("notes"), m.Notes},
            {QStringLiteral("excluded"), m.Excluded},
            {QStringLiteral("exclusion_reason"), m.ExclusionReason},
            {QStringLiteral("mark"), QLatin1String(MarkName(m.Mark))}};
}

// A meter without a check gets null.
QJsonValue CheckJson(const std::optional<ReportCheck>& check)
{
    if (!check)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("day"), DayJson(check->Day)},
                       {QStringLiteral("reference"), check->Reference},
                       {QStringLiteral("normalised_error"), NumberJson(check->NormalisedError)},
                       {QStringLiteral("passed"), check->Passed}};
}

// The registration keys appear only for a registered meter, so a meter becoming registered shows
// up in CompareMeters as those keys going from absent to present.
QJsonObject MeterJson(const ReportMeter& meter)
{
    QJsonArray days;
    for (const QDate& day : meter.TestDays)
        days.append(DayJson(day));
    QJsonObject json{{QStringLiteral("version_text"), meter.VersionText},
                     {QStringLiteral("registered"), meter.Registered.has_value()},
                     {QStringLiteral("test_days"), days},
                     {QStringLiteral("last_check"), CheckJson(meter.LastCheck)}};
    if (meter.Registered) {
        json.insert(QStringLiteral("serial"), meter.Registered->Serial);
        json.insert(QStringLiteral("certificate"), meter.Registered->Certificate);
        json.insert(QStringLiteral("valid_until"), DayJson(meter.Registered->ValidUntil));
        json.insert(QStringLiteral("error_limit_percent"), NumberJson(meter.Registered->ErrorLimitPercent));
    }
    return json;
}

// These five keys are the laboratory fields that ChangesBetween compares.
QJsonObject LaboratoryJson(const LaboratoryDetails& d)
{
    // What the report prints of it.
    return {{QStringLiteral("name"), d.Name},
            {QStringLiteral("address"), d.Address},
            {QStringLiteral("accreditation"), d.Accreditation},
            {QStringLiteral("checked_by"), d.CheckedBy},
            {QStringLiteral("head"), d.Head}};
}

// A missing statement becomes null; ResultOf then falls back to the mean and type A.
QJsonValue StatementJson(const std::optional<ResultStatement>& statement)
{
    if (!statement)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("decimals"), statement->Decimals},
                       {QStringLiteral("value"), FigureJson(statement->Value)},
                       {QStringLiteral("expanded"), FigureJson(statement->Expanded)},
                       {QStringLiteral("coverage_factor"), FigureJson(statement->CoverageFactor)}};
}

// Grubbs details appear only when the test ran, and the budget's derived figures only in the
// Budget state; otherwise those keys are null or absent.
QJsonObject FiguresJson(const ReportFigures& f)
{
    const UncertaintyBudget& b = f.Budget;
    const GrubbsResult& g = f.Grubbs;
    QJsonObject grubbs{{QStringLiteral("state"), QLatin1String(GrubbsStateName(g.State))},
                       {QStringLiteral("count"), g.Count}};
    if (g.State == GrubbsState::Tested) {
        grubbs.insert(QStringLiteral("measurement"), f.GrubbsMeasurement);
        grubbs.insert(QStringLiteral("value"), FigureJson(g.Value));
        grubbs.insert(QStringLiteral("statistic"), FigureJson(g.Statistic));
        grubbs.insert(QStringLiteral("critical_5"), FigureJson(g.Critical5));
        grubbs.insert(QStringLiteral("critical_1"), FigureJson(g.Critical1));
        grubbs.insert(QStringLiteral("verdict"), QLatin1String(VerdictName(g.Verdict)));
    }
    const bool budget = b.State == UncertaintyState::Budget;
    return {{QStringLiteral("error_limit_percent"), NumberJson(f.ErrorLimitPercent)},
            {QStringLiteral("count"), b.Figures.Count},
            {QStringLiteral("excluded"), f.Excluded},
            {QStringLiteral("mean"), NumberJson(b.Figures.Mean)},
            {QStringLiteral("standard_deviation"), NumberJson(b.Figures.StandardDeviation)},
            {QStringLiteral("variation_percent"), NumberJson(b.Figures.VariationPercent)},
            {QStringLiteral("minimum"), NumberJson(b.Figures.Minimum)},
            {QStringLiteral("maximum"), NumberJson(b.Figures.Maximum)},
            {QStringLiteral("state"), QLatin1String(StateName(b.State))},
            {QStringLiteral("type_a"), NumberJson(b.TypeA)},
            {QStringLiteral("type_a_degrees"), b.TypeADegrees ? QJsonValue(*b.TypeADegrees) : QJsonValue()},
            {QStringLiteral("type_b"), NumberJson(b.TypeB)},
            {QStringLiteral("combined"), budget ? FigureJson(b.Combined) : QJsonValue()},
            {QStringLiteral("effective_degrees"), budget ? FigureJson(b.EffectiveDegrees) : QJsonValue()},
            {QStringLiteral("coverage_degrees"), budget ? FigureJson(b.CoverageDegrees) : QJsonValue()},
            {QStringLiteral("coverage_factor"), budget ? FigureJson(b.CoverageFactor) : QJsonValue()},
            {QStringLiteral("expanded"), budget ? FigureJson(b.Expanded) : QJsonValue()},
            {QStringLiteral("statement"), StatementJson(f.Statement)},
            {QStringLiteral("grubbs"), grubbs}};
}

// Check is the default, so any kind not listed is named "check".
const char* ChangeName(ReportChange::Kind kind)
{
    using K = ReportChange::Kind;
    switch (kind) {
    case K::Language:
        return "language";
    case K::SampleField:
        return "sample";
    case K::LaboratoryField:
        return "laboratory";
    case K::Meter:
        return "meter";
    case K::MeasurementAdded:
        return "measurement-added";
    case K::MeasurementLeft:
        return "measurement-left";
    case K::MeasurementWithdrawn:
        return "measurement-withdrawn";
    case K::MeasurementExcluded:
        return "measurement-excluded";
    case K::MeasurementIncluded:
        return "measurement-included";
    case K::MeasurementField:
        return "measurement";
    case K::Result:
        return "result";
    default:
        return "check";
    }
}

// The keys of both objects, in order.
std::vector<QString> KeysOf(const QJsonObject& a, const QJsonObject& b)
{
    // A std::set gives each key once, even when both objects have it, sorted by QString's
    // ordering.
    std::set<QString> keys;
    for (auto it = a.begin(); it != a.end(); ++it)
        keys.insert(it.key());
    for (auto it = b.begin(); it != b.end(); ++it)
        keys.insert(it.key());
    return {keys.begin(), keys.end()};
}

// A measurement as a change names it.
QJsonObject ItemOf(const QJsonObject& m)
{
    // Only these four keys identify a measurement in a change; all other fields travel as Before
    // and After.
    return {{QStringLiteral("id"), m.value(QStringLiteral("id"))},
            {QStringLiteral("record_number"), m.value(QStringLiteral("record_number"))},
            {QStringLiteral("moment"), m.value(QStringLiteral("moment"))},
            {QStringLiteral("value"), m.value(QStringLiteral("value"))}};
}

// Numeric keys become integer text, so id 42 is keyed "42", matching the lookups in
// CompareMeasurements. With duplicate keys, emplace keeps the first; a missing key becomes an
// empty string.
std::map<QString, QJsonObject> ByKey(const QJsonArray& array, const QString& key)
{
    std::map<QString, QJsonObject> items;
    for (const QJsonValue& item : array) {
        const QJsonObject object = item.toObject();
        const QJsonValue k = object.value(key);
        items.emplace(k.isDouble() ? QString::number(k.toInteger()) : k.toString(), object);
    }
    return items;
}

// The measurements in the order of the report (by moment), whichever side.
std::vector<QJsonObject> InReportOrder(std::vector<QJsonObject> items)
{
    // Orders by moment text, then record number; stable_sort keeps the incoming order for full
    // ties.
    std::stable_sort(items.begin(), items.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const QString ma = a.value(QStringLiteral("moment")).toString();
        const QString mb = b.value(QStringLiteral("moment")).toString();
        if (ma != mb)
            return ma < mb;
        return a.value(QStringLiteral("record_number")).toInteger() <
               b.value(QStringLiteral("record_number")).toInteger();
    });
    return items;
}

// Walks the union of both sides in report order. A new measurement gives one MeasurementAdded,
// carrying its exclusion reason if excluded. A vanished one gives MeasurementLeft. For one on both
// sides, an exclusion toggle is reported first, followed by one MeasurementField per other
// differing key.
void CompareMeasurements(const QJsonArray& before, const QJsonArray& after, std::vector<ReportChange>& changes)
{
    using K = ReportChange::Kind;
    const auto old = ByKey(before, QStringLiteral("id"));
    const auto now = ByKey(after, QStringLiteral("id"));
    std::vector<QJsonObject> all;
    // Old entries come first, so a measurement on both sides is ordered and identified by its old
    // version.
    for (const auto& [id, m] : old)
        all.push_back(m);
    for (const auto& [id, m] : now)
        if (!old.count(id))
            all.push_back(m);
    // Derived from the figures, which the result's change tells.
    const QString derived = QStringLiteral("mark");
    for (const QJsonObject& m : InReportOrder(all)) {
        // Rebuilt as integer text to match the keys ByKey made.
        const QString id = QString::number(m.value(QStringLiteral("id")).toInteger());
        const auto was = old.find(id);
        const auto is = now.find(id);
        ReportChange change;
        change.Item = ItemOf(m);
        if (was == old.end()) {
            change.What = K::MeasurementAdded;
            if (m.value(QStringLiteral("excluded")).toBool())
                change.After = m.value(QStringLiteral("exclusion_reason"));
            changes.push_back(change);
            continue;
        }
        if (is == now.end()) {
            change.What = K::MeasurementLeft;
            changes.push_back(change);
            continue;
        }
        const QJsonObject& a = was->second;
        const QJsonObject& b = is->second;
        const bool wasExcluded = a.value(QStringLiteral("excluded")).toBool();
        const bool isExcluded = b.value(QStringLiteral("excluded")).toBool();
        if (wasExcluded != isExcluded) {
            change.What = isExcluded ? K::MeasurementExcluded : K::MeasurementIncluded;
            change.Before = wasExcluded ? a.value(QStringLiteral("exclusion_reason")) : QJsonValue();
            change.After = isExcluded ? b.value(QStringLiteral("exclusion_reason")) : QJsonValue();
            changes.push_back(change);
        }
        for (const QString& key : KeysOf(a, b)) {
            // The reason is skipped only when exclusion toggled, since the toggle already carries
            // it. A reason edited while staying excluded is reported as a field change.
            if (key == derived || key == QLatin1String("excluded") ||
                (key == QLatin1String("exclusion_reason") && wasExcluded != isExcluded) || a.value(key) == b.value(key))
                continue;
            // A copy keeps Item, so each field change still names its measurement.
            ReportChange field = change;
            field.What = K::MeasurementField;
            field.Field = key;
            field.Before = a.value(key);
            field.After = b.value(key);
            changes.push_back(field);
        }
    }
}

// A meter's last check as kept; reports issued before they named it have
// none.
QJsonValue LastCheckOf(const QJsonObject& meter)
{
    const QJsonValue check = meter.value(QStringLiteral("last_check"));
    return check.isObject() ? check : QJsonValue();
}

// Meters are matched by version text. A meter on only one side gives one Meter change whose Before
// or After is the version, or null on the missing side. Otherwise each differing key gives a field
// change, and a differing last check gives a Check change.
void CompareMeters(const QJsonArray& before, const QJsonArray& after, std::vector<ReportChange>& changes)
{
    const auto old = ByKey(before, QStringLiteral("version_text"));
    const auto now = ByKey(after, QStringLiteral("version_text"));
    std::set<QString> versions;
    for (const auto& [version, meter] : old)
        versions.insert(version);
    for (const auto& [version, meter] : now)
        versions.insert(version);
    for (const QString& version : versions) {
        ReportChange change;
        change.What = ReportChange::Kind::Meter;
        change.Subject = version;
        const auto was = old.find(version);
        const auto is = now.find(version);
        if (was == old.end() || is == now.end()) {
            change.Before = was == old.end() ? QJsonValue() : QJsonValue(version);
            change.After = is == now.end() ? QJsonValue() : QJsonValue(version);
            changes.push_back(change);
            continue;
        }
        for (const QString& key : KeysOf(was->second, is->second)) {
            // The days follow the measurements, whose changes are told.
            if (key == QLatin1String("test_days") || key == QLatin1String("version_text") ||
                key == QLatin1String("last_check") || was->second.value(key) == is->second.value(key))
                continue;
            // change is reused across keys; Field, Before and After are overwritten before each
            // push.
            change.Field = key;
            change.Before = was->second.value(key);
            change.After = is->second.value(key);
            changes.push_back(change);
        }
        // Both sides go through LastCheckOf, so an absent check and a null one compare equal.
        const QJsonValue check = LastCheckOf(was->second);
        const QJsonValue now = LastCheckOf(is->second);
        if (check != now)
            changes.push_back({ReportChange::Kind::Check, {}, version, {}, check, now});
    }
}

void CompareFields(ReportChange::Kind kind, const QJsonObject& before, const QJsonObject& after,
                   const std::set<QString>& skipped, std::vector<ReportChange>& changes)
{
    // Keys absent on one side compare as undefined against the other's value, so an added or
    // removed key counts as a change.
    for (const QString& key : KeysOf(before, after)) {
        if (skipped.count(key) || before.value(key) == after.value(key))
            continue;
        ReportChange change;
        change.What = kind;
        change.Field = key;
        change.Before = before.value(key);
        change.After = after.value(key);
        changes.push_back(change);
    }
}

// The result as printed: the statement, else the mean with u_A alone.
QJsonValue ResultOf(const QJsonObject& report)
{
    // A missing figures object yields an empty object, so both keys of the fallback become
    // undefined.
    const QJsonObject figures = report.value(QStringLiteral("figures")).toObject();
    const QJsonValue statement = figures.value(QStringLiteral("statement"));
    if (statement.isObject())
        return statement;
    return QJsonObject{{QStringLiteral("mean"), figures.value(QStringLiteral("mean"))},
                       {QStringLiteral("type_a"), figures.value(QStringLiteral("type_a"))}};
}

} // namespace

QString ReportContent::Material() const
{
    // Language 1 uses the English name, any other value the Russian one; an empty name falls back
    // to the sample's material.
    const QString& own = Language == 1 ? MaterialEn : MaterialRu;
    if (!own.isEmpty())
        return own;
    return Sample.Material;
}

QString ReportContent::MaterialOf(const ReportMeasurement& m) const
{
    const QString& own = Language == 1 ? m.MaterialEn : m.MaterialRu;
    // Falls back to the other language's name, so the result is empty only when both are.
    return own.isEmpty() ? (Language == 1 ? m.MaterialRu : m.MaterialEn) : own;
}

QDate ReportContent::FirstDay() const
{
    // Invalid dates are ignored. With no valid date the result is an invalid QDate, which DayJson
    // writes as null.
    QDate first;
    for (const ReportMeasurement& m : Measurements)
        if (m.Date.isValid() && (!first.isValid() || m.Date < first))
            first = m.Date;
    return first;
}

QDate ReportContent::LastDay() const
{
    QDate last;
    for (const ReportMeasurement& m : Measurements)
        if (m.Date.isValid() && (!last.isValid() || m.Date > last))
            last = m.Date;
    return last;
}

std::optional<double> ReportContent::Moisture() const
{
    // A given moisture wins. Otherwise it is derived on dry mass: wet 110 and dry 100 give 10 %. A
    // missing mass, or a dry mass of zero or less, gives none.
    if (Sample.Moisture)
        return Sample.Moisture;
    if (Sample.MassWet && Sample.MassDry && *Sample.MassDry > 0)
        return (*Sample.MassWet - *Sample.MassDry) / *Sample.MassDry * 100.0;
    return std::nullopt;
}

void FigureReport(ReportContent& content, std::optional<double> errorLimitPercent)
{
    std::vector<double> values;
    std::vector<ReportMeasurement*> counted;
    ReportFigures& f = content.Figures;
    // Starts from fresh figures and clears every mark, so a rerun after exclusions change leaves
    // no stale result.
    f = ReportFigures();
    f.ErrorLimitPercent = errorLimitPercent;
    for (ReportMeasurement& m : content.Measurements) {
        m.Mark = ReportMark::None;
        if (m.Excluded) {
            ++f.Excluded;
            continue;
        }
        values.push_back(m.Value);
        // values and counted stay parallel, so the Grubbs index maps back to a measurement. With
        // five measurements and the second excluded, Index 2 is the fourth one.
        counted.push_back(&m);
    }
    f.Budget = UncertaintyOf(values, errorLimitPercent);
    // Without an error limit the scatter alone is no expanded uncertainty of
    // the result: the report gives u_A and says why.
    if (f.Budget.ErrorLimitKnown)
        f.Statement = StatementOf(f.Budget);
    f.Grubbs = GrubbsTest(values);
    if (f.Grubbs.State == GrubbsState::Tested) {
        // Only the tested value can be marked; every other measurement keeps the None set above.
        ReportMeasurement& tested = *counted[f.Grubbs.Index];
        f.GrubbsMeasurement = tested.Id;
        if (f.Grubbs.Verdict == GrubbsVerdict::Straggler)
            tested.Mark = ReportMark::Straggler;
        else if (f.Grubbs.Verdict == GrubbsVerdict::Outlier)
            tested.Mark = ReportMark::Outlier;
    }
}

std::vector<ReportField> MissingFor(const ReportContent& content)
{
    std::vector<ReportField> missing;
    // Records a field only when its check fails, so the list keeps the order of the checks below.
    const auto need = [&missing](bool there, ReportField field) {
        if (!there)
            missing.push_back(field);
    };
    // Text of only whitespace counts as missing.
    const auto given = [](const QString& text) { return !text.trimmed().isEmpty(); };
    const JournalSample& s = content.Sample;
    need(given(s.SampleId), ReportField::SampleId);
    need(given(s.Material), ReportField::Material);
    need(given(s.Customer), ReportField::Customer);
    need(s.Received.isValid(), ReportField::Received);
    need(given(s.Operator), ReportField::Operator);
    need(given(content.Method), ReportField::Method);
    // Reads the count from the budget, so FigureReport must already have run.
    need(content.Figures.Budget.Figures.Count > 0, ReportField::Measurements);
    const LaboratoryDetails& l = content.Laboratory;
    need(given(l.Name), ReportField::LaboratoryName);
    need(given(l.Address), ReportField::LaboratoryAddress);
    need(given(l.Accreditation), ReportField::Accreditation);
    need(given(l.CheckedBy), ReportField::CheckedBy);
    need(given(l.Head), ReportField::Head);
    return missing;
}

std::vector<ReportWarning> WarningsFor(const ReportContent& content)
{
    using K = ReportWarning::Kind;
    std::vector<ReportWarning> warnings;
    // Each meter gets at most one warning, taken from the first case that applies.
    for (const ReportMeter& meter : content.Meters) {
        ReportWarning warning;
        warning.Meter = meter.VersionText;
        if (meter.VersionText.isEmpty()) {
            warning.What = K::MeterUnknown;
            warning.Days = meter.TestDays;
        } else if (!meter.Registered) {
            warning.What = K::MeterNotRegistered;
            warning.Days = meter.TestDays;
        } else if (!meter.Registered->ValidUntil.isValid()) {
            warning.What = K::VerificationUnknown;
            warning.Days = meter.TestDays;
        } else {
            // Only test days after the valid-until date count. With validity ending on day D and
            // tests on D and D+1, only D+1 is listed; with none after D, the meter gets no
            // warning.
            warning.What = K::VerificationExpired;
            warning.ValidUntil = meter.Registered->ValidUntil;
            for (const QDate& day : meter.TestDays)
                if (day > warning.ValidUntil)
                    warning.Days.push_back(day);
            if (warning.Days.empty())
                continue;
        }
        warnings.push_back(warning);
    }
    return warnings;
}

QJsonObject ReportJson(const ReportContent& c)
{
    QJsonArray measurements;
    for (const ReportMeasurement& m : c.Measurements)
        measurements.append(MeasurementJson(m));
    QJsonArray meters;
    for (const ReportMeter& meter : c.Meters)
        meters.append(MeterJson(meter));
    QJsonArray changes;
    for (const ReportChange& change : c.Changes)
        changes.append(ReportChangeJson(change));
    QJsonObject sample = SampleJson(c.Sample);
    sample.remove(QStringLiteral("method")); // the report's own, below
    QJsonValue replaces;
    if (c.Replaces)
        replaces = QJsonObject{{QStringLiteral("revision"), c.Replaces->Revision},
                               {QStringLiteral("issued_at"), UtcText(c.Replaces->IssuedAt)}};
    // A draft has a null number; the revision and the changes since the replaced issue are written
    // either way.
    const QJsonObject issue{{QStringLiteral("number"), c.Draft() ? QJsonValue() : QJsonValue(c.Number)},
                            {QStringLiteral("revision"), c.Revision},
                            {QStringLiteral("issued_at"), UtcText(c.IssuedAt)},
                            {QStringLiteral("issued_by"), c.IssuedBy},
                            {QStringLiteral("day"), DayJson(c.Day)},
                            {QStringLiteral("reason"), c.Reason},
                            {QStringLiteral("replaces"), replaces},
                            {QStringLiteral("changes"), changes}};
    // "method" is written once at the top level, so ChangesBetween compares it on its own.
    return {{QStringLiteral("format"), 1},
            {QStringLiteral("issue"), issue},
            {QStringLiteral("language"), c.Language == 1 ? QStringLiteral("en") : QStringLiteral("ru")},
            {QStringLiteral("sample"), sample},
            {QStringLiteral("material"),
             QJsonObject{{QStringLiteral("ru"), c.MaterialRu}, {QStringLiteral("en"), c.MaterialEn}}},
            {QStringLiteral("method"), c.Method},
            {QStringLiteral("laboratory"), LaboratoryJson(c.Laboratory)},
            {QStringLiteral("meters"), meters},
            {QStringLiteral("measurements"), measurements},
            {QStringLiteral("tested"), QJsonObject{{QStringLiteral("first"), DayJson(c.FirstDay())},
                                                   {QStringLiteral("last"), DayJson(c.LastDay())}}},
            {QStringLiteral("figures"), FiguresJson(c.Figures)}};
}

std::vector<ReportChange> ChangesBetween(const QJsonObject& before, const QJsonObject& after)
{
    using K = ReportChange::Kind;
    std::vector<ReportChange> changes;
    const QString language = QStringLiteral("language");
    // Languages are compared as their written codes, "en" or "ru".
    if (before.value(language) != after.value(language))
        changes.push_back({K::Language, {}, {}, {}, before.value(language), after.value(language)});
    const QString sample = QStringLiteral("sample");
    CompareFields(K::SampleField, before.value(sample).toObject(), after.value(sample).toObject(), {}, changes);
    const QString method = QStringLiteral("method");
    // The method is reported as a sample field named "method", although it is stored beside the
    // sample.
    if (before.value(method) != after.value(method))
        changes.push_back({K::SampleField, method, {}, {}, before.value(method), after.value(method)});
    const QString laboratory = QStringLiteral("laboratory");
    CompareFields(K::LaboratoryField, before.value(laboratory).toObject(), after.value(laboratory).toObject(), {},
                  changes);
    const QString meters = QStringLiteral("meters");
    CompareMeters(before.value(meters).toArray(), after.value(meters).toArray(), changes);
    const QString measurements = QStringLiteral("measurements");
    CompareMeasurements(before.value(measurements).toArray(), after.value(measurements).toArray(), changes);
    // Results are compared as printed, so a change in figures that the statement does not show
    // gives no result change.
    const QJsonValue result = ResultOf(before);
    const QJsonValue now = ResultOf(after);
    if (result != now)
        changes.push_back({K::Result, {}, {}, {}, result, now});
    return changes;
}

QJsonObject ReportChangeJson(const ReportChange& change)
{
    // before and after are always written, possibly as null; field, subject and measurement are
    // written only when non-empty.
    QJsonObject json{{QStringLiteral("kind"), QLatin1String(ChangeName(change.What))},
                     {QStringLiteral("before"), change.Before},
                     {QStringLiteral("after"), change.After}};
    if (!change.Field.isEmpty())
        json.insert(QStringLiteral("field"), change.Field);
    if (!change.Subject.isEmpty())
        json.insert(QStringLiteral("subject"), change.Subject);
    if (!change.Item.isEmpty())
        json.insert(QStringLiteral("measurement"), change.Item);
    return json;
}
