// A sample's exclusions and its results through the figures of tables/.

#include "journal/SampleResults.h"

#include "journal/HistoryLog.h"
#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"
#include "journal/SampleRows.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <algorithm>
#include <set>

namespace {

namespace Texts {
const TextPair NoReason = {QStringLiteral("Укажите причину: без неё измерение не исключается и не возвращается."),
                           QStringLiteral("Give a reason: without one no measurement is excluded or included.")};
// %1 the numbers, %2 the sample.
const TextPair NotMembers = {QStringLiteral("Измерения %1 не входят в образец «%2»."),
                             QStringLiteral("The measurements %1 are not in the sample '%2'.")};
} // namespace Texts

// A sample's exclusions of its members (an exclusion of a measurement no
// longer a member is no exclusion of the sample).
std::vector<SampleExclusion> ReadExclusions(const JournalConnection& c, qint64 sampleId)
{
    // Joining on sample_members drops exclusion rows whose measurement has since left the sample.
    // Ordering by measurement id keeps the before and after lists of a history entry in one order.
    QSqlQuery query = c.Prepare(QStringLiteral(
        "SELECT e.measurement_id, e.reason, e.excluded_at, e.who FROM sample_exclusions e JOIN sample_members m ON "
        "m.sample_id = e.sample_id AND m.measurement_id = e.measurement_id WHERE e.sample_id = ? "
        "ORDER BY e.measurement_id"));
    query.addBindValue(sampleId);
    c.Run(query);
    std::vector<SampleExclusion> exclusions;
    while (NextRow(query)) {
        SampleExclusion e;
        e.MeasurementId = query.value(0).toLongLong();
        e.Reason = TextOfBytes(query.value(1));
        // The moment is kept as whole seconds since the epoch, as ExcludeFromSample writes it, and
        // read back as UTC.
        e.At = QDateTime::fromSecsSinceEpoch(query.value(2).toLongLong(), Qt::UTC);
        e.Who = TextOfBytes(query.value(3));
        exclusions.push_back(std::move(e));
    }
    return exclusions;
}

// Only the measurement id and the reason go into the history's JSON, so before and after differ
// only in which measurements are excluded and why.
QJsonObject ExclusionsJson(const std::vector<SampleExclusion>& exclusions)
{
    QJsonArray list;
    for (const SampleExclusion& e : exclusions)
        list.append(
            QJsonObject{{QStringLiteral("measurement"), e.MeasurementId}, {QStringLiteral("reason"), e.Reason}});
    return {{QStringLiteral("excluded"), list}};
}

std::set<qint64> MembersOf(const JournalConnection& c, qint64 sampleId)
{
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT measurement_id FROM sample_members WHERE sample_id = ?"));
    query.addBindValue(sampleId);
    c.Run(query);
    std::set<qint64> members;
    while (NextRow(query))
        members.insert(query.value(0).toLongLong());
    return members;
}

// Exclusion or inclusion: the sample, the reason and the ids checked, the
// rows changed by `change` for each id (true where it changed one), one
// history entry where any did.
template <typename ChangeOne>
int ChangeExclusions(const Journal& journal, const QString& sampleName, const std::vector<qint64>& ids,
                     const QString& reason, const QString& kind, ChangeOne change)
{
    const JournalConnection& c = ConnectionOf(journal);
    // The checks run inside the change: an unknown sample throws first, then a blank reason, then
    // ids outside the sample, and any throw leaves nothing written.
    return c.Change([&] {
        const JournalSample sample = RequiredSample(c, sampleName);
        if (reason.trimmed().isEmpty())
            throw JournalError(Tr(Texts::NoReason));
        const std::set<qint64> members = MembersOf(c, sample.Id);
        // The set drops repeats and sorts, so ids {7, 3, 7} become {3, 7}. Each id is changed at
        // most once and the count is of distinct ids; an empty list changes nothing and returns 0.
        const std::set<qint64> asked(ids.begin(), ids.end());
        QStringList strangers;
        for (const qint64 id : asked)
            if (!members.count(id))
                strangers << QString::number(id);
        // All strangers are named in one message, such as "12, 15", before any row is touched.
        if (!strangers.isEmpty())
            throw JournalError(Tr(Texts::NotMembers).arg(strangers.join(QStringLiteral(", ")), sample.Name));
        // Read once before any change, so each id is judged against the state at the start, which
        // is also the history's before.
        const std::vector<SampleExclusion> before = ReadExclusions(c, sample.Id);
        int changed = 0;
        for (const qint64 id : asked)
            changed += change(c, sample.Id, id, before) ? 1 : 0;
        // The after state is read again once all ids are done. Where nothing changed, as when
        // every id was already excluded, no history entry is written.
        if (changed > 0)
            AppendHistory(c, {kind, QStringLiteral("sample %1").arg(sample.Name), ExclusionsJson(before),
                              ExclusionsJson(ReadExclusions(c, sample.Id)), reason});
        return changed;
    });
}

bool Among(const std::vector<SampleExclusion>& exclusions, qint64 id)
{
    return std::any_of(exclusions.begin(), exclusions.end(),
                       [id](const SampleExclusion& e) { return e.MeasurementId == id; });
}

} // namespace

// An unknown sample gives an empty list here rather than an error, unlike the exclude and include
// calls.
std::vector<SampleExclusion> ExclusionsOf(const Journal& journal, const QString& sampleName)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        const std::optional<JournalSample> sample = SampleOfName(c, sampleName);
        return sample ? ReadExclusions(c, sample->Id) : std::vector<SampleExclusion>{};
    });
}

int ExcludeFromSample(const Journal& journal, const QString& sampleName, const std::vector<qint64>& ids,
                      const QString& reason)
{
    return ChangeExclusions(
        journal, sampleName, ids, reason, HistoryKind::Exclude,
        [&](const JournalConnection& c, qint64 sampleId, qint64 id, const std::vector<SampleExclusion>& before) {
            // An id already excluded counts as no change.
            if (Among(before, id))
                return false;
            // A row left by a measurement that was a member before is replaced.
            QSqlQuery stale =
                c.Prepare(QStringLiteral("DELETE FROM sample_exclusions WHERE sample_id = ? AND measurement_id = ?"));
            // Such a row is not in `before`, because ReadExclusions keeps only rows of current
            // members, so Among cannot see it. Deleting it first leaves one row per sample and
            // measurement.
            stale.addBindValue(sampleId);
            stale.addBindValue(id);
            c.Run(stale);
            stale.finish();
            QSqlQuery insert = c.Prepare(QStringLiteral("INSERT INTO sample_exclusions (sample_id, measurement_id, "
                                                        "reason, excluded_at, who) VALUES (?, ?, ?, ?, ?)"));
            insert.addBindValue(sampleId);
            insert.addBindValue(id);
            // Every id of one call gets the same reason, moment and person; the reason is stored
            // as UTF-8 bytes and read back through TextOfBytes.
            insert.addBindValue(reason.toUtf8());
            insert.addBindValue(QDateTime::currentSecsSinceEpoch());
            insert.addBindValue(BytesOrNull(c.Who()));
            c.Run(insert);
            insert.finish();
            return true;
        });
}

int IncludeInSample(const Journal& journal, const QString& sampleName, const std::vector<qint64>& ids,
                    const QString& reason)
{
    return ChangeExclusions(
        journal, sampleName, ids, reason, HistoryKind::Include,
        [&](const JournalConnection& c, qint64 sampleId, qint64 id, const std::vector<SampleExclusion>& before) {
            // Only an id excluded at the start is included again; a member that was never excluded
            // counts as no change.
            if (!Among(before, id))
                return false;
            QSqlQuery remove =
                c.Prepare(QStringLiteral("DELETE FROM sample_exclusions WHERE sample_id = ? AND measurement_id = ?"));
            remove.addBindValue(sampleId);
            remove.addBindValue(id);
            c.Run(remove);
            remove.finish();
            return true;
        });
}

bool SampleResult::Excluded(qint64 measurementId) const
{
    return ExclusionOf(measurementId) != nullptr;
}

// A linear search that returns the first exclusion of the id, or null when it has none.
const SampleExclusion* SampleResult::ExclusionOf(qint64 measurementId) const
{
    for (const SampleExclusion& e : Exclusions)
        if (e.MeasurementId == measurementId)
            return &e;
    return nullptr;
}

std::optional<SampleResult> SampleResultOf(const Journal& journal, const QString& sampleName)
{
    const JournalConnection& c = ConnectionOf(journal);
    std::optional<JournalSample> sample = c.Read([&] { return SampleOfName(c, sampleName); });
    if (!sample)
        return std::nullopt;
    SampleResult result;
    result.Sample = std::move(*sample);
    JournalFilter members;
    members.Sample = sampleName;
    result.Members = journal.List(members);
    result.Exclusions = c.Read([&] { return ReadExclusions(c, result.Sample.Id); });

    std::vector<double> values;
    for (const JournalEntry& entry : result.Members) {
        // The test days and meter versions take every member, excluded ones too; only the values
        // below leave the excluded out.
        const QDate day = entry.Taken.Date;
        if (!result.FirstTestDay.isValid() || day < result.FirstTestDay)
            result.FirstTestDay = day;
        if (!result.LastTestDay.isValid() || day > result.LastTestDay)
            result.LastTestDay = day;
        const QString& version = entry.Source.MeterVersion;
        // Each version is kept once, in the order first seen, and an empty version names no meter.
        if (!version.isEmpty() && !result.MeterVersions.contains(version))
            result.MeterVersions << version;
        if (result.Excluded(entry.Id))
            continue;
        // Included and values grow together, so values[i] is measurement Included[i]; the Grubbs
        // id below relies on this.
        result.Included.push_back(entry.Id);
        values.push_back(entry.Taken.Value);
    }

    // A meter named by the sample wins over the measurements' versions. An id not in the register
    // leaves Meter empty and the state Unknown.
    if (result.Sample.MeterId >= 0) {
        for (RegisteredMeter& meter : MetersOf(journal))
            if (meter.Id == result.Sample.MeterId)
                result.Meter = std::move(meter);
    } else if (result.MeterVersions.size() == 1) {
        // Only a single version is looked up. No versions leave the state Unknown, and several
        // give Several with no meter.
        result.Meter = MeterOfVersion(journal, result.MeterVersions.front());
        if (!result.Meter)
            result.MeterState = SampleMeterState::NotRegistered;
    } else if (result.MeterVersions.size() > 1) {
        result.MeterState = SampleMeterState::Several;
    }
    // A found meter sets the state by whether it has an error limit.
    if (result.Meter)
        result.MeterState =
            result.Meter->ErrorLimitPercent ? SampleMeterState::Registered : SampleMeterState::NoErrorLimit;

    // Without a meter or its error limit, no limit is passed to UncertaintyOf; the budget and
    // Grubbs' test see only the included values.
    result.Budget = UncertaintyOf(values, result.Meter ? result.Meter->ErrorLimitPercent : std::nullopt);
    result.Statement = StatementOf(result.Budget);
    result.Grubbs = GrubbsTest(values);
    // Grubbs.Index counts within values, and so within Included: included {101, 104, 107} with
    // Index 2 gives GrubbsId 107. With too few values, GrubbsId stays −1.
    if (result.Grubbs.State != GrubbsState::TooFewValues)
        result.GrubbsId = result.Included[result.Grubbs.Index];
    return result;
}
