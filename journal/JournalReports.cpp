// Reports: a sample's draft gathered from the journal, its issue with the
// next number or revision in one transaction, and the revisions read back
// and checked.

#include "journal/JournalReports.h"

#include "journal/HistoryLog.h"
#include "journal/Journal.h"
#include "journal/JournalChecks.h"
#include "journal/JournalConnection.h"
#include "journal/JournalLaboratory.h"
#include "journal/JournalMaterials.h"
#include "journal/JournalValues.h"
#include "journal/ReportTexts.h"
#include "journal/SampleRows.h"
#include "journal/Sha256.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Index 1 for language 1, index 0 for any other value.
const QString& Text(const TextPair& pair, std::int8_t language)
{
    return pair[language == 1 ? 1 : 0];
}

// Samples are found by the digest of their name (DigestOf), not by the name itself; no row gives
// nullopt.
std::optional<JournalSample> FindSample(const JournalConnection& c, const QString& name)
{
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT %1 FROM samples WHERE digest = ?").arg(kSampleColumns));
    query.addBindValue(DigestOf(name));
    c.Run(query);
    if (!NextRow(query))
        return std::nullopt;
    return SampleOfRow(query);
}

// The refusal names the journal's location and the sample as asked for.
JournalSample SampleOrThrow(const JournalConnection& c, const QString& name)
{
    std::optional<JournalSample> sample = FindSample(c, name);
    if (!sample)
        throw JournalError(Tr(ReportTexts::NoSample).arg(c.Location.Describe(), name));
    return *sample;
}

// The sample's material in both languages, where a material entry of the
// journal names it in one and knows the other.
void NameMaterial(const JournalConnection& c, ReportContent& content)
{
    // A sample without a material leaves both names unset.
    const QString& name = content.Sample.Material;
    if (name.isEmpty())
        return;
    // Entries are tried in the order MaterialsNamed gives; the first whose Russian and English
    // names are both non-empty wins, while an entry gone since or named in one language only is
    // skipped.
    for (const QVariant& id : MaterialsNamed(c, name)) {
        QSqlQuery query = c.Prepare(QStringLiteral("SELECT name_ru, name_en FROM materials WHERE id = ?"));
        query.addBindValue(id);
        c.Run(query);
        if (!NextRow(query))
            continue;
        const QString ru = TextOfBytes(query.value(0));
        const QString en = TextOfBytes(query.value(1));
        if (ru.isEmpty() || en.isEmpty())
            continue;
        content.MaterialRu = ru;
        content.MaterialEn = en;
        return;
    }
}

// sql takes one bound sample id and returns measurement id and reason; a measurement listed twice
// keeps its first reason, as emplace does not overwrite.
std::map<qint64, QString> ReasonsOf(const JournalConnection& c, const QString& sql, qint64 sampleId)
{
    QSqlQuery query = c.Prepare(sql);
    query.addBindValue(sampleId);
    c.Run(query);
    std::map<qint64, QString> reasons;
    while (NextRow(query))
        reasons.emplace(query.value(0).toLongLong(), TextOfBytes(query.value(1)));
    return reasons;
}

std::map<qint64, QString> ExclusionsOf(const JournalConnection& c, qint64 sampleId)
{
    return ReasonsOf(c, QStringLiteral("SELECT measurement_id, reason FROM sample_exclusions WHERE sample_id = ?"),
                     sampleId);
}

// Withdrawn measurements of the sample: they leave every new report.
std::map<qint64, QString> WithdrawalsOf(const JournalConnection& c, qint64 sampleId)
{
    return ReasonsOf(c,
                     QStringLiteral("SELECT w.measurement_id, w.reason FROM withdrawals w JOIN sample_members s "
                                    "ON s.measurement_id = w.measurement_id WHERE s.sample_id = ?"),
                     sampleId);
}

// The meters of the measurements, in the order they first measured, and
// the error limit of the counted ones.
void AddMeters(const Journal& journal, ReportContent& content)
{
    // Meter version to its index in content.Meters; measurements without a version share one meter
    // that is never looked up in the register.
    std::map<QString, std::size_t> index;
    for (const ReportMeasurement& m : content.Measurements) {
        // added is true only for a version's first measurement, so meters appear in the order of
        // their first measurement in the list.
        auto [at, added] = index.emplace(m.MeterVersion, content.Meters.size());
        if (added) {
            ReportMeter meter;
            meter.VersionText = m.MeterVersion;
            if (!m.MeterVersion.isEmpty())
                meter.Registered = MeterOfVersion(journal, m.MeterVersion);
            content.Meters.push_back(meter);
        }
        std::vector<QDate>& days = content.Meters[at->second].TestDays;
        // Invalid dates are skipped and each day is kept once; the days are sorted afterwards.
        if (m.Date.isValid() && std::find(days.begin(), days.end(), m.Date) == days.end())
            days.push_back(m.Date);
    }
    for (ReportMeter& meter : content.Meters)
        std::sort(meter.TestDays.begin(), meter.TestDays.end());
}

// The measurements' ids in report order, as the check queries take them.
std::vector<qint64> IdsOf(const ReportContent& content)
{
    std::vector<qint64> ids;
    ids.reserve(content.Measurements.size());
    for (const ReportMeasurement& m : content.Measurements)
        ids.push_back(m.Id);
    return ids;
}

// Each meter's last reference check at or before the first of its
// measurements in the report, as the journal's checks stand now.
void AddLastChecks(const Journal& journal, ReportContent& content)
{
    // Results without a check are skipped; a meter takes the first result whose trimmed version
    // equals its own, and later results for it are ignored.
    for (const LastCheck& last : LastChecksBefore(journal, IdsOf(content))) {
        if (!last.Check)
            continue;
        const CheckRun& run = *last.Check;
        for (ReportMeter& meter : content.Meters)
            if (!meter.VersionText.isEmpty() && meter.VersionText == last.MeterVersion.trimmed() && !meter.LastCheck)
                meter.LastCheck =
                    ReportCheck{run.Last.date(), run.Reference.Name, run.Figures.Error.Value, run.Passed()};
    }
}

// What to warn of before an issue: the meters' register entries and
// verification on the test days, and their checks before the measurements
// (one failed, made on a reference past its certificate, or none within the
// laboratory's interval). The checks' own warnings of a meter unknown, not
// registered or past its verification say what the first ones say already.
std::vector<ReportWarning> IssueWarningsOf(const Journal& journal, const ReportContent& content)
{
    // Register and verification warnings come from WarningsFor; of the check warnings only the
    // three kinds below are added, so a meter's register problem is not reported twice.
    std::vector<ReportWarning> warnings = WarningsFor(content);
    for (CheckWarning& check : MeasurementCheckWarnings(journal, IdsOf(content))) {
        if (check.Kind != CheckWarningKind::LastCheckFailed && check.Kind != CheckWarningKind::ReferenceExpired &&
            check.Kind != CheckWarningKind::NoCheckWithinInterval)
            continue;
        ReportWarning warning;
        warning.What = ReportWarning::Kind::Check;
        warning.Meter = check.MeterVersion.trimmed();
        warning.Check = std::move(check);
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

// The largest limit of the meters of the counted measurements; none where
// one of them has none registered, for then nothing bounds its error.
std::optional<double> ErrorLimitOf(const ReportContent& content)
{
    // With counted meters limited to 1.5 and 2.0 percent the result is 2.0; a counted meter
    // without a registered limit makes it none, and so does a report without any counted
    // measurement.
    std::optional<double> limit;
    bool any = false;
    for (const ReportMeter& meter : content.Meters) {
        const bool counted =
            std::any_of(content.Measurements.begin(), content.Measurements.end(), [&meter](const ReportMeasurement& m) {
                return !m.Excluded && m.MeterVersion == meter.VersionText;
            });
        if (!counted)
            continue;
        any = true;
        if (!meter.Registered || !meter.Registered->ErrorLimitPercent)
            return std::nullopt;
        limit = std::max(limit.value_or(0.0), *meter.Registered->ErrorLimitPercent);
    }
    return any ? limit : std::nullopt;
}

// Order matters: the sample first (it throws where missing), then laboratory, method, material
// names, exclusions and withdrawals, measurements, and last meters, checks and figures, because
// AddLastChecks and ErrorLimitOf read the meters AddMeters builds.
ReportContent Gather(const Journal& journal, const JournalConnection& c, const QString& sampleName,
                     std::int8_t language)
{
    ReportContent content;
    // Any language other than 1 is kept as 0.
    content.Language = language == 1 ? 1 : 0;
    // Today's date; a first issue's number takes its year from this day.
    content.Day = QDate::currentDate();
    content.Sample = SampleOrThrow(c, sampleName);
    content.Laboratory = LaboratoryOf(journal);
    // The sample's own method, else the laboratory's default.
    content.Method = content.Sample.Method.isEmpty() ? content.Laboratory.DefaultMethod : content.Sample.Method;
    NameMaterial(c, content);
    const std::map<qint64, QString> excluded = ExclusionsOf(c, content.Sample.Id);
    const std::map<qint64, QString> withdrawn = WithdrawalsOf(c, content.Sample.Id);
    JournalFilter members;
    members.Sample = content.Sample.Name;
    // The sample's members as the journal lists them, filtered by the sample's name.
    for (const JournalEntry& entry : journal.List(members)) {
        // Withdrawn measurements leave the draft entirely, whereas excluded ones stay in it,
        // marked and with their reason.
        if (withdrawn.count(entry.Id))
            continue;
        ReportMeasurement m;
        m.Id = entry.Id;
        m.RecordNumber = entry.Taken.RecordNumber;
        m.Date = entry.Taken.Date;
        m.Time = entry.Taken.Time;
        m.Value = entry.Taken.Value;
        m.MaterialRu = entry.Taken.MaterialRu;
        m.MaterialEn = entry.Taken.MaterialEn;
        m.MeterVersion = entry.Source.MeterVersion.trimmed();
        m.Notes = entry.Notes;
        const auto exclusion = excluded.find(entry.Id);
        if (exclusion != excluded.end()) {
            m.Excluded = true;
            m.ExclusionReason = exclusion->second;
        }
        content.Measurements.push_back(std::move(m));
    }
    AddMeters(journal, content);
    AddLastChecks(journal, content);
    // Figures are computed once the meters exist, with the limit of the counted ones or none.
    FigureReport(content, ErrorLimitOf(content));
    return content;
}

// The newest stored revision of a sample, as a revision and its history entries need it.
struct LastRevision {
    qint64 Id = -1;
    QString Number;
    int Revision = 0;
    QDateTime IssuedAt;
    QJsonObject Content;
    QByteArray PdfSha256;
};

std::optional<LastRevision> LastRevisionOf(const JournalConnection& c, qint64 sampleId)
{
    // ORDER BY revision DESC LIMIT 1 picks the highest revision number.
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT id, number, revision, issued_at, content, pdf_sha256 FROM "
                                               "reports WHERE sample_id = ? ORDER BY revision DESC LIMIT 1"));
    query.addBindValue(sampleId);
    c.Run(query);
    if (!NextRow(query))
        return std::nullopt;
    LastRevision last;
    last.Id = query.value(0).toLongLong();
    last.Number = TextOfBytes(query.value(1));
    last.Revision = query.value(2).toInt();
    // issued_at is kept as seconds since the epoch and read back as UTC.
    last.IssuedAt = QDateTime::fromSecsSinceEpoch(query.value(3).toLongLong(), Qt::UTC);
    last.Content = HistoryObject(query.value(4).toByteArray());
    last.PdfSha256 = query.value(5).toByteArray();
    return last;
}

// The content as the journal will keep it, read back: what a later revision
// is compared with.
QJsonObject Kept(const ReportContent& content)
{
    // Serialised and parsed as it would be stored, so comparing with the last revision's kept JSON
    // compares like with like and not in-memory values the round trip would change.
    return HistoryObject(HistoryJson(ReportJson(content)));
}

std::vector<ReportChange> ChangesSince(const JournalConnection& c, const LastRevision& last,
                                       const ReportContent& content)
{
    // Changes from the last revision's kept content; a measurement that left and is now withdrawn
    // is relabelled as withdrawn, with the withdrawal's reason as its After.
    std::vector<ReportChange> changes = ChangesBetween(last.Content, Kept(content));
    const std::map<qint64, QString> withdrawn = WithdrawalsOf(c, content.Sample.Id);
    for (ReportChange& change : changes) {
        if (change.What != ReportChange::Kind::MeasurementLeft)
            continue;
        const auto reason = withdrawn.find(change.Item.value(QStringLiteral("id")).toInteger());
        if (reason != withdrawn.end()) {
            change.What = ReportChange::Kind::MeasurementWithdrawn;
            change.After = reason->second;
        }
    }
    return changes;
}

// The missing fields' names in the interface language Lang, joined by commas.
QString MissingMessage(const std::vector<ReportField>& missing)
{
    QStringList names;
    for (const ReportField field : missing)
        names << ReportFieldText(field, Lang);
    return Tr(ReportTexts::Missing).arg(names.join(QStringLiteral(", ")));
}

// One line per warning, each led by a dash, in the interface language.
QString WarningsMessage(const std::vector<ReportWarning>& warnings)
{
    QStringList lines;
    for (const ReportWarning& warning : warnings)
        lines << QStringLiteral("— ") + ReportWarningText(warning, Lang);
    return Tr(ReportTexts::NotAgreed).arg(lines.join(QLatin1Char('\n')));
}

// The next running number of the year, taken under the writers' turn that
// every change takes, so two PCs never get the same one; a rolled back
// issue gives its number back with everything else.
int NextRunningNumber(const JournalConnection& c, int year)
{
    // Upsert: a year's first report inserts 1, and each later one adds one and returns the new
    // value, e.g. a stored 41 gives 42.
    QSqlQuery next = c.Prepare(QStringLiteral("INSERT INTO report_numbers (year, last) VALUES (?, 1) ON CONFLICT "
                                              "(year) DO UPDATE SET last = report_numbers.last + 1 RETURNING last"));
    next.addBindValue(year);
    c.Run(next);
    if (!NextRow(next))
        throw DatabaseFailure{QStringLiteral("no report number")};
    const int running = next.value(0).toInt();
    // Finished before the caller runs further statements on the connection.
    next.finish();
    return running;
}

// The history subject of a revision; the same text is written at issue and queried by
// HistoryPdfSha256, so both must build it here.
QString Subject(const QString& number, int revision)
{
    return QStringLiteral("report %1/%2").arg(number).arg(revision);
}

// IssuedOfRow reads these by position, so the order here fixes the indexes 0 to 10 there.
const QString kReportColumns = QStringLiteral(
    "r.id, r.number, r.revision, r.sample_id, s.name, r.language, r.issued_at, r.issued_by, r.reason, r.replaces, "
    "r.pdf_sha256");

// Columns in kReportColumns order; Pdf and Content are not read here.
IssuedReport IssuedOfRow(const QSqlQuery& query)
{
    IssuedReport r;
    r.Id = query.value(0).toLongLong();
    r.Number = TextOfBytes(query.value(1));
    r.Revision = query.value(2).toInt();
    r.SampleId = query.value(3).toLongLong();
    r.SampleName = TextOfBytes(query.value(4));
    r.Language = static_cast<std::int8_t>(query.value(5).toInt());
    r.IssuedAt = QDateTime::fromSecsSinceEpoch(query.value(6).toLongLong(), Qt::UTC);
    r.IssuedBy = TextOfBytes(query.value(7));
    r.Reason = TextOfBytes(query.value(8));
    // A revision with a replaced row is taken to replace the revision one below its own; a first
    // issue, whose replaces is null, gets 0.
    r.Replaces = query.value(9).isNull() ? 0 : r.Revision - 1;
    r.PdfSha256 = query.value(10).toByteArray();
    return r;
}

// The hash the history recorded for the revision when it was issued.
QByteArray HistoryPdfSha256(const JournalConnection& c, const QString& number, int revision)
{
    // The first issue or revise entry for this subject by id; no entry gives an empty hash.
    QSqlQuery query = c.Prepare(
        QStringLiteral("SELECT after_state FROM history WHERE subject = ? AND (kind = ? OR kind = ?) ORDER BY id"));
    query.addBindValue(Subject(number, revision).toUtf8());
    query.addBindValue(HistoryKind::ReportIssue.toUtf8());
    query.addBindValue(HistoryKind::ReportRevise.toUtf8());
    c.Run(query);
    if (!NextRow(query))
        return {};
    // The history keeps the hash as hex; it is turned back into bytes to compare with the stored
    // column.
    return QByteArray::fromHex(
        HistoryObject(query.value(0).toByteArray()).value(QStringLiteral("pdf_sha256")).toString().toLatin1());
}

} // namespace

// Gathered inside a read, so nothing is written and no number is taken.
ReportContent ReportDraftOf(const Journal& journal, const QString& sampleName, std::int8_t language)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] { return Gather(journal, c, sampleName, language); });
}

// Gathers as an issue would; Number and Revision are set only where an earlier revision exists and
// then name the next one, and Unchanged says nothing differs from it.
ReportReadiness ReportReadinessOf(const Journal& journal, const QString& sampleName, std::int8_t language)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        const ReportContent content = Gather(journal, c, sampleName, language);
        ReportReadiness readiness;
        readiness.Missing = MissingFor(content);
        readiness.Warnings = IssueWarningsOf(journal, content);
        if (const std::optional<LastRevision> last = LastRevisionOf(c, content.Sample.Id)) {
            readiness.Number = last->Number;
            readiness.Revision = last->Revision + 1;
            readiness.Unchanged = ChangesSince(c, *last, content).empty();
        }
        return readiness;
    });
}

// Everything happens in one change, so any refusal or failure after the running number was taken
// gives that number back along with the rest.
IssuedReport IssueReport(const Journal& journal, const ReportIssue& issue, const ReportRenderer& render)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Change([&] {
        ReportContent content = Gather(journal, c, issue.SampleName, issue.Language);
        const std::vector<ReportField> missing = MissingFor(content);
        // Refusals come in this order: missing fields, then warnings unless DespiteWarnings, then
        // an unchanged content, then a revision without a reason.
        if (!missing.empty())
            throw ReportRefused(MissingMessage(missing), missing, {});
        const std::vector<ReportWarning> warnings = IssueWarningsOf(journal, content);
        if (!warnings.empty() && !issue.DespiteWarnings)
            throw ReportRefused(WarningsMessage(warnings), {}, warnings);
        const std::optional<LastRevision> last = LastRevisionOf(c, content.Sample.Id);
        // A revision keeps the number, adds one to the revision, refers to the replaced revision
        // and its issue time, and needs a non-blank reason, which is stored trimmed.
        if (last) {
            content.Changes = ChangesSince(c, *last, content);
            if (content.Changes.empty())
                throw ReportRefused(
                    Tr(ReportTexts::Unchanged).arg(content.Sample.Name, last->Number).arg(last->Revision), {}, {});
            if (issue.Reason.trimmed().isEmpty())
                throw ReportRefused(Tr(ReportTexts::NeedsReason).arg(last->Number).arg(last->Revision + 1), {}, {});
            content.Number = last->Number;
            content.Revision = last->Revision + 1;
            content.Replaces = ReportRevisionReference{last->Revision, last->IssuedAt};
            content.Reason = issue.Reason.trimmed();
        } else {
            // A first issue takes the next running number of the year of content.Day and revision
            // 1.
            content.Number = ReportNumberText(content.Day.year(), NextRunningNumber(c, content.Day.year()));
            content.Revision = 1;
        }
        // Cut to whole seconds, so the time in the content and the PDF equals what the seconds
        // column gives back.
        content.IssuedAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        content.IssuedBy = c.Who();
        // The renderer sees the finished content, including number, revision, time and issuer; an
        // empty PDF refuses the issue.
        const QByteArray pdf = render(content);
        if (pdf.isEmpty())
            throw JournalError(Tr(ReportTexts::NoPdf));
        // The same serialisation that Kept reads back, so later revisions are compared with
        // exactly what is stored here.
        const QByteArray json = HistoryJson(ReportJson(content));
        IssuedReport issued;
        issued.Number = content.Number;
        issued.Revision = content.Revision;
        issued.SampleId = content.Sample.Id;
        issued.SampleName = content.Sample.Name;
        issued.Language = content.Language;
        issued.IssuedAt = content.IssuedAt;
        issued.IssuedBy = content.IssuedBy;
        issued.Reason = content.Reason;
        issued.Replaces = last ? last->Revision : 0;
        issued.Pdf = pdf;
        issued.PdfSha256 = Sha256::Of(pdf);
        issued.Content = json;
        QSqlQuery insert = c.Prepare(
            QStringLiteral("INSERT INTO reports (number, revision, sample_id, replaces, language, issued_at, "
                           "issued_by, reason, content, pdf, pdf_sha256) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                           "RETURNING id"));
        insert.addBindValue(issued.Number.toUtf8());
        insert.addBindValue(issued.Revision);
        insert.addBindValue(issued.SampleId);
        // replaces holds the replaced row's id, or a typed null for a first issue.
        insert.addBindValue(last ? QVariant(last->Id) : NullInteger());
        insert.addBindValue(static_cast<int>(issued.Language));
        insert.addBindValue(issued.IssuedAt.toSecsSinceEpoch());
        insert.addBindValue(BytesOrNull(issued.IssuedBy));
        insert.addBindValue(BytesOrNull(issued.Reason));
        insert.addBindValue(json);
        insert.addBindValue(pdf);
        insert.addBindValue(issued.PdfSha256);
        c.Run(insert);
        if (!NextRow(insert))
            throw DatabaseFailure{QStringLiteral("no report id")};
        issued.Id = insert.value(0).toLongLong();
        insert.finish();
        // Empty for a first issue; for a revision it records the replaced revision's number,
        // revision and PDF hash as hex.
        QJsonObject before;
        if (last)
            before = {{QStringLiteral("number"), last->Number},
                      {QStringLiteral("revision"), last->Revision},
                      {QStringLiteral("pdf_sha256"), QString::fromLatin1(last->PdfSha256.toHex())}};
        const QJsonObject after{
            {QStringLiteral("number"), issued.Number},
            {QStringLiteral("revision"), issued.Revision},
            {QStringLiteral("sample"), issued.SampleName},
            {QStringLiteral("sample_id"), issued.SampleId},
            {QStringLiteral("language"), issued.Language == 1 ? QStringLiteral("en") : QStringLiteral("ru")},
            {QStringLiteral("measurements"), static_cast<int>(content.Measurements.size())},
            {QStringLiteral("pdf_sha256"), QString::fromLatin1(issued.PdfSha256.toHex())},
            {QStringLiteral("content_sha256"), QString::fromLatin1(Sha256::Of(json).toHex())}};
        // The subject is what HistoryPdfSha256 later looks for, and after's pdf_sha256 the hash
        // VerifyReportFile holds the stored one to.
        AppendHistory(c, {last ? HistoryKind::ReportRevise : HistoryKind::ReportIssue,
                          Subject(issued.Number, issued.Revision), before, after, issued.Reason});
        return issued;
    });
}

// All reports, or only the named sample's (found by its digest), ordered by number and then
// revision.
std::vector<IssuedReport> IssuedReportsOf(const Journal& journal, const std::optional<QString>& sampleName)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        QString sql =
            QStringLiteral("SELECT %1 FROM reports r JOIN samples s ON s.id = r.sample_id").arg(kReportColumns);
        if (sampleName)
            sql += QStringLiteral(" WHERE s.digest = ?");
        sql += QStringLiteral(" ORDER BY r.number, r.revision");
        QSqlQuery query = c.Prepare(sql);
        if (sampleName)
            query.addBindValue(DigestOf(*sampleName));
        c.Run(query);
        std::vector<IssuedReport> reports;
        while (NextRow(query))
            reports.push_back(IssuedOfRow(query));
        return reports;
    });
}

std::optional<IssuedReport> IssuedReportOf(const Journal& journal, const QString& number, int revision)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&]() -> std::optional<IssuedReport> {
        QString sql = QStringLiteral("SELECT %1, r.pdf, r.content FROM reports r JOIN samples s ON s.id = r.sample_id "
                                     "WHERE r.number = ?")
                          .arg(kReportColumns);
        sql +=
            revision > 0 ? QStringLiteral(" AND r.revision = ?") : QStringLiteral(" ORDER BY r.revision DESC LIMIT 1");
        QSqlQuery query = c.Prepare(sql);
        query.addBindValue(number.toUtf8());
        if (revision > 0)
            query.addBindValue(revision);
        c.Run(query);
        if (!NextRow(query))
            return std::nullopt;
        IssuedReport report = IssuedOfRow(query);
        // pdf and content follow the eleven columns of kReportColumns, at indexes 11 and 12.
        report.Pdf = query.value(11).toByteArray();
        report.Content = query.value(12).toByteArray();
        return report;
    });
}

// The file's hash is compared with every stored revision of the number, or with one revision where
// revision is above 0.
ReportVerification VerifyReportFile(const Journal& journal, const QString& number, int revision, const QByteArray& file)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        ReportVerification verification;
        verification.FileSha256 = Sha256::Of(file);
        QString sql = QStringLiteral("SELECT revision, pdf, pdf_sha256 FROM reports WHERE number = ?");
        if (revision > 0)
            sql += QStringLiteral(" AND revision = ?");
        sql += QStringLiteral(" ORDER BY revision");
        QSqlQuery query = c.Prepare(sql);
        query.addBindValue(number.toUtf8());
        if (revision > 0)
            query.addBindValue(revision);
        c.Run(query);
        bool any = false;
        struct Row {
            int revision;
            QByteArray pdf, sha;
        };
        std::vector<Row> rows;
        while (NextRow(query))
            rows.push_back({query.value(0).toInt(), query.value(1).toByteArray(), query.value(2).toByteArray()});
        // The rows are collected and the query finished before HistoryPdfSha256 runs its own
        // queries on the same connection.
        query.finish();
        // A revision is Damaged where the history's hash differs from the stored one or the stored
        // PDF no longer hashes to it; Matches is the lowest revision whose recorded hash equals
        // the file's, 0 where none does.
        for (const Row& row : rows) {
            any = true;
            // The hash the issue wrote into the history is the one that holds:
            // a stored PDF and hash changed together behind the program's back
            // still disagree with it.
            const bool recorded = HistoryPdfSha256(c, number, row.revision) == row.sha;
            if (!recorded || Sha256::Of(row.pdf) != row.sha)
                verification.Damaged.push_back(row.revision);
            if (recorded && verification.FileSha256 == row.sha && verification.Matches == 0)
                verification.Matches = row.revision;
        }
        // No revision found throws, naming the journal and the number (and revision), instead of
        // returning an empty verification.
        if (!any)
            throw JournalError(revision > 0
                                   ? Tr(ReportTexts::NoRevision).arg(c.Location.Describe(), number).arg(revision)
                                   : Tr(ReportTexts::NoReport).arg(c.Location.Describe(), number));
        return verification;
    });
}

// Running 42 gives "<year>-0042"; 4 is a minimum width, so running 12345 keeps its five digits.
QString ReportNumberText(int year, int running)
{
    return QStringLiteral("%1-%2").arg(year).arg(running, 4, 10, QLatin1Char('0'));
}

// An empty PDF counts as damaged whatever hash is stored.
bool PdfIntact(const IssuedReport& report)
{
    return !report.Pdf.isEmpty() && Sha256::Of(report.Pdf) == report.PdfSha256;
}

// Labels in the chosen language; a field not listed falls back to the heading's text.
QString ReportFieldText(ReportField field, std::int8_t language)
{
    switch (field) {
    case ReportField::SampleId:
        return Text(ReportTexts::SampleId, language);
    case ReportField::Material:
        return Text(ReportTexts::Material, language);
    case ReportField::Customer:
        return Text(ReportTexts::Customer, language);
    case ReportField::Received:
        return Text(ReportTexts::Received, language);
    case ReportField::Operator:
        return Text(ReportTexts::Operator, language);
    case ReportField::Method:
        return Text(ReportTexts::Method, language);
    case ReportField::Measurements:
        return Text(ReportTexts::Measurements, language);
    case ReportField::LaboratoryName:
        return Text(ReportTexts::LaboratoryName, language);
    case ReportField::LaboratoryAddress:
        return Text(ReportTexts::LaboratoryAddress, language);
    case ReportField::Accreditation:
        return Text(ReportTexts::Accreditation, language);
    case ReportField::CheckedBy:
        return Text(ReportTexts::CheckedBy, language);
    default:
        return Text(ReportTexts::Head, language);
    }
}

QString ReportDayText(const QDate& day, std::int8_t language)
{
    if (!day.isValid())
        return {};
    // Language 1 writes year-month-day, any other day.month.year; an invalid day gives an empty
    // text.
    return day.toString(language == 1 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd.MM.yyyy"));
}

// The warning's days in the chosen language, joined by commas, fill the texts that list days.
QString ReportWarningText(const ReportWarning& warning, std::int8_t language)
{
    QStringList days;
    for (const QDate& day : warning.Days)
        days << ReportDayText(day, language);
    const QString dayList = days.join(QStringLiteral(", "));
    switch (warning.What) {
    case ReportWarning::Kind::MeterUnknown:
        return Text(ReportTexts::MeterUnknown, language).arg(dayList);
    case ReportWarning::Kind::MeterNotRegistered:
        return Text(ReportTexts::MeterNotRegistered, language).arg(warning.Meter);
    case ReportWarning::Kind::VerificationUnknown:
        return Text(ReportTexts::VerificationUnknown, language).arg(warning.Meter);
    case ReportWarning::Kind::Check:
        return warning.Check ? CheckWarningText(*warning.Check, language) : QString();
    // Every kind not named above, the expired verification among them, is said with the meter, the
    // days and the date the verification was valid until.
    default:
        return Text(ReportTexts::VerificationExpired, language)
            .arg(warning.Meter, dayList, ReportDayText(warning.ValidUntil, language));
    }
}
