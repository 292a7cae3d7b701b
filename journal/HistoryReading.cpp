// The history where people look: a measurement's or a sample's entries,
// found through the index of their subjects, and the whole of it.

#include "journal/JournalHistory.h"

#include "journal/HistoryLog.h"
#include "journal/Journal.h"
#include "journal/JournalConnection.h"

#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <map>

namespace {

// The subject's first bytes, as its index keeps them.
constexpr int kIndexedSubject = 200;

using Found = std::map<qint64, HistoryEntry>;

// Only the first row seen for an id is decoded; rows already found by an earlier query are
// skipped.
void Take(QSqlQuery& query, Found& found)
{
    while (NextRow(query)) {
        const StoredHistoryRow row = StoredHistoryOf(query);
        if (!found.count(row.Id))
            found.emplace(row.Id, row.Entry());
    }
}

void OfSubject(const JournalConnection& c, const QString& subject, Found& found)
{
    const QByteArray bytes = subject.toUtf8();
    // The prefix comparison on the first kIndexedSubject bytes lets the subject's index be used,
    // and the full comparison keeps the match exact, so subjects longer than 200 bytes that share
    // a prefix still do not match each other.
    QSqlQuery query =
        c.Prepare(QStringLiteral("SELECT %1 FROM history WHERE substr(subject, 1, %2) = ? AND subject = ? ORDER BY id")
                      .arg(kHistoryColumns)
                      .arg(kIndexedSubject));
    query.addBindValue(bytes.left(kIndexedSubject));
    query.addBindValue(bytes);
    c.Run(query);
    Take(query, found);
}

// Entries of these kinds, whose content `names` picks.
template <typename Names>
void OfKinds(const JournalConnection& c, const QStringList& kinds, Names names, Found& found)
{
    // Runs one query per kind and filters every row of that kind in code with names; rows already
    // found are skipped before they are decoded.
    for (const QString& kind : kinds) {
        QSqlQuery query =
            c.Prepare(QStringLiteral("SELECT %1 FROM history WHERE kind = ? ORDER BY id").arg(kHistoryColumns));
        query.addBindValue(kind.toUtf8());
        c.Run(query);
        while (NextRow(query)) {
            const StoredHistoryRow row = StoredHistoryOf(query);
            if (found.count(row.Id))
                continue;
            HistoryEntry entry = row.Entry();
            if (names(entry))
                found.emplace(row.Id, std::move(entry));
        }
    }
}

// Whether an entry's content names one of the measurements: a sample's
// members, an exclusion's measurement or measurements.
bool NamesMeasurement(const QJsonObject& object, const QSet<qint64>& ids)
{
    // An array under any of these keys counts, so {"members": [3, 7]} names measurement 7.
    for (const char* key : {"members", "measurements", "ids"})
        for (const QJsonValue& id : object.value(QLatin1String(key)).toArray())
            if (ids.contains(id.toInteger()))
                return true;
    for (const char* key : {"measurement", "measurement_id"}) {
        const QJsonValue id = object.value(QLatin1String(key));
        // A single value counts only when it is stored as a JSON number, so a string "7" does not
        // name measurement 7.
        if (id.isDouble() && ids.contains(id.toInteger()))
            return true;
    }
    return false;
}

// The map is ordered by id, so the entries come out in history order; they are moved out, which
// leaves the map's entries empty.
std::vector<HistoryEntry> InOrder(Found& found)
{
    std::vector<HistoryEntry> entries;
    entries.reserve(found.size());
    for (auto& [id, entry] : found)
        entries.push_back(std::move(entry));
    return entries;
}

} // namespace

std::vector<HistoryEntry> MeasurementHistory(const Journal& journal, const std::vector<qint64>& ids)
{
    const JournalConnection& c = ConnectionOf(journal);
    // All of the lookups run inside the one read.
    return c.Read([&] {
        Found found;
        if (ids.empty())
            return InOrder(found);
        for (const qint64 id : ids)
            OfSubject(c, MeasurementSubject(id), found);
        QSqlQuery imports = c.Prepare(QStringLiteral("SELECT DISTINCT import_id FROM measurements WHERE %1")
                                          .arg(c.Dialect.IdsIn(QStringLiteral("id"))));
        imports.addBindValue(c.Dialect.IdsValue(ids));
        c.Run(imports);
        std::vector<qint64> importIds;
        while (NextRow(imports))
            importIds.push_back(imports.value(0).toLongLong());
        // The import ids are collected and this result is released before OfSubject runs further
        // queries on the same connection.
        imports.finish();
        for (const qint64 import : importIds)
            OfSubject(c, ImportSubject(import), found);
        const QSet<qint64> wanted(ids.begin(), ids.end());
        // Last, sample, exclusion and inclusion entries whose content names any of the
        // measurements.
        OfKinds(
            c, {HistoryKind::SampleAdd, HistoryKind::Exclude, HistoryKind::Include},
            [&](const HistoryEntry& e) {
                return NamesMeasurement(e.Before, wanted) || NamesMeasurement(e.After, wanted);
            },
            found);
        return InOrder(found);
    });
}

std::vector<HistoryEntry> SampleHistory(const Journal& journal, const QString& name)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        Found found;
        // The names it has had, followed through its renamings.
        QStringList names{name};
        QSet<qint64> sampleIds;
        for (int next = 0; next < names.size(); ++next) {
            OfSubject(c, QStringLiteral("sample %1").arg(names[next]), found);
            // Every pass rescans all the entries found so far; the contains check stops a name
            // from being added twice, so renamings back and forth still end.
            for (const auto& [id, entry] : found) {
                for (const QJsonObject& state : {entry.Before, entry.After}) {
                    const QString other = state.value(QStringLiteral("name")).toString();
                    if (!other.isEmpty() && !names.contains(other))
                        names << other;
                    // Sample ids taken from the states let report entries that name the sample by
                    // id be matched.
                    if (state.value(QStringLiteral("id")).isDouble())
                        sampleIds.insert(state.value(QStringLiteral("id")).toInteger());
                }
            }
        }
        const auto namesSample = [&](const QJsonObject& state) {
            const QJsonValue sample = state.value(QStringLiteral("sample"));
            const QJsonValue sampleId = state.value(QStringLiteral("sample_id"));
            return (sample.isString() && names.contains(sample.toString())) ||
                   (sampleId.isDouble() && sampleIds.contains(sampleId.toInteger()));
        };
        // The second kind is written out as a literal string.
        QStringList reportKinds{HistoryKind::ReportIssue, QStringLiteral("report-revise")};
        OfKinds(
            c, reportKinds, [&](const HistoryEntry& e) { return namesSample(e.Before) || namesSample(e.After); },
            found);
        return InOrder(found);
    });
}

std::vector<HistoryEntry> WholeHistory(const Journal& journal)
{
    const JournalConnection& c = ConnectionOf(journal);
    return c.Read([&] {
        Found found;
        // Every entry, read in id order.
        QSqlQuery query = c.Exec(QStringLiteral("SELECT %1 FROM history ORDER BY id").arg(kHistoryColumns));
        Take(query, found);
        return InOrder(found);
    });
}
