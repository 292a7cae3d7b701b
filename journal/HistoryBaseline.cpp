/*
 * Writes a journal's existing state as the first entries of its history. RecordImports adds one
 * Import entry per import, holding its provenance, its count of stored rows and the fields of its
 * digest. RecordNotes adds one Note entry per measurement's notes, going from empty to the stored
 * text. RecordSamples adds one SampleAdd entry per sample, holding its fields, its member
 * measurements and its id. All three append to one vector in that order, and a single
 * AppendHistory call chains and writes the whole batch, so every entry shares one moment and their
 * numbers run in that order.
 */
#include "journal/HistoryBaseline.h"

#include "journal/HistoryLog.h"
#include "journal/ImportDigest.h"
#include "journal/JournalConnection.h"
#include "journal/JournalValues.h"
#include "journal/SampleRows.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <map>
#include <memory>

namespace {

void RecordImports(const JournalConnection& c, std::vector<HistoryChange>& changes)
{
    // Digests are built in one pass over every stored measurement, keyed by import id; operator[]
    // inserts an empty pointer the first time an import appears, so it is created on demand.
    std::map<qint64, std::unique_ptr<ImportDigest>> digests;
    c.Dialect.ReadStoredMeasurements(c, [&](const StoredMeasurement& row) {
        auto& digest = digests[row.Import];
        if (!digest)
            digest = std::make_unique<ImportDigest>();
        digest->Add(row);
    });
    QSqlQuery imports =
        c.Exec(QStringLiteral("SELECT id, read_at, meter_version, file, entered_at FROM imports ORDER BY id"));
    while (NextRow(imports)) {
        const qint64 id = imports.value(0).toLongLong();
        QJsonObject after = ProvenanceJson(imports.value(1), imports.value(2), imports.value(3), imports.value(4));
        // An import with no measurements is looked up against this empty digest, so its entry
        // still says added 0 and carries an empty digest's fields.
        ImportDigest none;
        auto found = digests.find(id);
        ImportDigest& digest = found != digests.end() ? *found->second : none;
        after.insert(QStringLiteral("added"), digest.Count());
        const QJsonObject rows = digest.Json();
        // The digest's keys are merged into the provenance object itself, so a digest key with the
        // same name as a provenance key replaces it.
        for (auto it = rows.begin(); it != rows.end(); ++it)
            after.insert(it.key(), it.value());
        // The before state is empty, so the entry reads as a new record.
        changes.push_back({HistoryKind::Import, ImportSubject(id), {}, after, {}});
    }
}

void RecordNotes(const JournalConnection& c, std::vector<HistoryChange>& changes)
{
    QSqlQuery notes =
        c.Exec(QStringLiteral("SELECT measurement_id, notes FROM measurement_notes ORDER BY measurement_id"));
    // Before holds notes as an empty string, so each entry reads as notes given to a measurement
    // that had none.
    while (NextRow(notes))
        changes.push_back({HistoryKind::Note,
                           MeasurementSubject(notes.value(0).toLongLong()),
                           {{QStringLiteral("notes"), QString()}},
                           {{QStringLiteral("notes"), TextOfBytes(notes.value(1))}},
                           {}});
}

void RecordSamples(const JournalConnection& c, std::vector<HistoryChange>& changes)
{
    std::map<qint64, QJsonArray> members;
    QSqlQuery member = c.Exec(
        QStringLiteral("SELECT sample_id, measurement_id FROM sample_members ORDER BY sample_id, measurement_id"));
    // Sorting by sample and then measurement lists each sample's members in ascending order.
    while (NextRow(member))
        members[member.value(0).toLongLong()].append(member.value(1).toLongLong());
    QSqlQuery samples = c.Exec(QStringLiteral("SELECT %1 FROM samples ORDER BY id").arg(kSampleColumns));
    while (NextRow(samples)) {
        const JournalSample sample = SampleOfRow(samples);
        QJsonObject after = SampleJson(sample);
        // operator[] gives a sample with no members an empty array rather than leaving the key
        // out.
        after.insert(QStringLiteral("members"), members[sample.Id]);
        after.insert(QStringLiteral("id"), sample.Id);
        // The subject is the sample's name; the id is kept in the after state, where SampleHistory
        // reads it to tie report entries to the sample.
        changes.push_back({HistoryKind::SampleAdd, QStringLiteral("sample %1").arg(sample.Name), {}, after, {}});
    }
}

} // namespace

void RecordStateBeforeHistory(const JournalConnection& c)
{
    std::vector<HistoryChange> changes;
    RecordImports(c, changes);
    RecordNotes(c, changes);
    RecordSamples(c, changes);
    AppendHistory(c, changes);
}
