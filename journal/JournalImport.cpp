// Imports: the measurements a read or a file brings, each once, in one
// transaction; the rows themselves go on the database's fast path
// (MeasurementRows.h, chosen by the dialect).

#include "journal/JournalImport.h"

#include "journal/HistoryLog.h"
#include "journal/ImportDigest.h"
#include "journal/JournalConnection.h"
#include "journal/JournalDisk.h"
#include "journal/JournalMaterials.h"
#include "journal/JournalTexts.h"
#include "journal/JournalValues.h"
#include "journal/MeasurementRows.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <tuple>

namespace {

// One measurement as the journal knows it.
struct Keyed {
    // The first five fields are the identity: moment, record number, value key and the range keys,
    // with low and high -1 when there is no range. taken points into the caller's Measurements and
    // is valid only while that container lives.
    qint64 moment;
    qint64 number;
    qint64 value;
    qint64 low;
    qint64 high;
    const Measurement* taken;
    QString ru;
    QString en;

    // Sorting and duplicate removal both compare this tuple lexicographically.
    auto Identity() const { return std::tie(moment, number, value, low, high); }
};

// The name a table shows is in the language of the table: Cyrillic names
// are taken as Russian, others as English, where the import knows only one.
void NamesOf(const Measurement& m, QString& ru, QString& en)
{
    ru = m.MaterialRu;
    en = m.MaterialEn;
    // Explicit names are kept as given; only a lone Material is assigned to one language.
    if (!ru.isEmpty() || !en.isEmpty() || m.Material.isEmpty())
        return;
    // One Cyrillic character is enough: "Сталь 3" becomes ru and "Steel 3" becomes en.
    const bool cyrillic =
        std::any_of(m.Material.begin(), m.Material.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
    (cyrillic ? ru : en) = m.Material;
}

struct Prepared {
    std::vector<Keyed> items;
    ImportCount count;
};

// The measurements that can be known, once each, in identity order (so
// concurrent importers meet rows in the same order).
Prepared PrepareImport(const Measurements& measurements)
{
    Prepared prepared;
    prepared.items.reserve(measurements.size());
    for (const Measurement& m : measurements) {
        // Rows the journal cannot keep are only counted, as LeftOut.
        if (!JournalCanKeep(m)) {
            ++prepared.count.LeftOut;
            continue;
        }
        Keyed keyed{MomentOf(m),
                    m.RecordNumber,
                    m.ValueKey(),
                    m.HasRange() ? m.RangeLowKey() : -1,
                    m.HasRange() ? m.RangeHighKey() : -1,
                    &m,
                    {},
                    {}};
        NamesOf(m, keyed.ru, keyed.en);
        prepared.items.push_back(std::move(keyed));
    }
    // The stable sort leaves duplicates in input order, so the first copy of each identity is the
    // one kept.
    std::stable_sort(prepared.items.begin(), prepared.items.end(),
                     [](const Keyed& a, const Keyed& b) { return a.Identity() < b.Identity(); });
    std::vector<Keyed> unique;
    unique.reserve(prepared.items.size());
    for (Keyed& item : prepared.items) {
        // A later copy only fills names the kept one lacks and counts as Known, so three copies
        // leave one item and Known 2.
        if (!unique.empty() && unique.back().Identity() == item.Identity()) {
            if (unique.back().ru.isEmpty())
                unique.back().ru = item.ru;
            if (unique.back().en.isEmpty())
                unique.back().en = item.en;
            ++prepared.count.Known;
            continue;
        }
        unique.push_back(std::move(item));
    }
    prepared.items = std::move(unique);
    return prepared;
}

struct ImportRow {
    qint64 id;
    QJsonObject provenance; // as its history entry keeps it
};

// The import's own row: where its measurements came from.
ImportRow InsertImport(const JournalConnection& c, const JournalProvenance& source)
{
    const QVariant readAt = UtcSecondsOrNull(source.ReadAt);
    const QVariant meterVersion = BytesOrNull(source.MeterVersion);
    const QVariant file = BytesOrNull(source.File);
    // The entry time is the current UTC seconds since the epoch.
    const QVariant enteredAt = QDateTime::currentSecsSinceEpoch();
    QSqlQuery import = c.Prepare(QStringLiteral(
        "INSERT INTO imports (read_at, meter_version, file, entered_at) VALUES (?, ?, ?, ?) RETURNING id"));
    for (const QVariant& value : {readAt, meterVersion, file, enteredAt})
        import.addBindValue(value);
    c.Run(import);
    // An insert that returns no id is a failure for the whole import.
    if (!NextRow(import))
        throw DatabaseFailure{QStringLiteral("no import id")};
    const qint64 id = import.value(0).toLongLong();
    import.finish();
    // The history's provenance is built from the same values that were bound, so the entry and the
    // row agree.
    return {id, ProvenanceJson(readAt, meterVersion, file, enteredAt)};
}

// The import's history entry: where it came from, its counts and the rows it
// added.
void RecordImport(const JournalConnection& c, const ImportRow& import, const ImportCount& count, ImportDigest& added)
{
    // The after object holds the provenance, the three counts and every key of the added rows'
    // digest.
    QJsonObject after = import.provenance;
    after.insert(QStringLiteral("added"), count.Added);
    after.insert(QStringLiteral("known"), count.Known);
    after.insert(QStringLiteral("left_out"), count.LeftOut);
    const QJsonObject rows = added.Json();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        after.insert(it.key(), it.value());
    // Before is empty because an import only adds and replaces nothing.
    AppendHistory(c, {HistoryKind::Import, ImportSubject(import.id), {}, after, {}});
}

// Whether an import other than `id` came from the same place: an earlier
// sending of the same queued addition.
bool HasImportLike(const JournalConnection& c, qint64 id, const JournalProvenance& source)
{
    // IS NOT DISTINCT FROM lets NULLs match, so two imports with no file and no meter version
    // count as alike.
    QSqlQuery same =
        c.Prepare(QStringLiteral("SELECT count(*) FROM imports WHERE id <> ? AND read_at IS NOT DISTINCT FROM ? AND "
                                 "meter_version IS NOT DISTINCT FROM ? AND file IS NOT DISTINCT FROM ?"));
    for (const QVariant& value :
         {QVariant(id), UtcSecondsOrNull(source.ReadAt), BytesOrNull(source.MeterVersion), BytesOrNull(source.File)})
        same.addBindValue(value);
    c.Run(same);
    return NextRow(same) && same.value(0).toLongLong() > 0;
}

// again: an addition sent again from the queue (Journal::ImportAgain).
ImportCount ImportWhole(const Journal& journal, const Measurements& measurements, const JournalProvenance& source,
                        ImportHistory history, bool again)
{
    // A read-only journal is refused before any work is done.
    if (journal.ReadOnly())
        throw JournalFileUnusable(Tr(JournalTexts::ReadOnly).arg(journal.Location().Describe()));
    const bool recorded = history == ImportHistory::Recorded;
    // Sorting and de-duplicating happen before the transaction begins.
    Prepared prepared = PrepareImport(measurements);
    const JournalConnection& c = ConnectionOf(journal);
    // The outer try hands a database failure to the connection's report; the inner one owns the
    // transaction.
    try {
        c.Begin();
        try {
            c.Dialect.CheckBeforeImport(c);
            const ImportRow import = InsertImport(c, source);
            const qint64 importId = import.id;
            // Each distinct (ru, en) pair is resolved once, however many rows share it.
            QHash<QPair<QString, QString>, qint64> materials;
            for (const Keyed& item : prepared.items) {
                const QPair<QString, QString> names(item.ru, item.en);
                if (!materials.contains(names))
                    materials.insert(names, ResolveMaterial(c, item.ru, item.en));
            }

            const int total = static_cast<int>(prepared.items.size());
            std::vector<MeasurementRow> rows;
            rows.reserve(prepared.items.size());
            for (const Keyed& item : prepared.items)
                rows.push_back({item.moment, item.number, item.value, item.low, item.high,
                                static_cast<int>(item.taken->Source), item.taken->MaterialIndex,
                                materials.value(QPair<QString, QString>(item.ru, item.en)), importId});
            ImportDigest added;
            // recorded decides whether the dialect fills the digest of the added rows; without
            // history it gets nullptr.
            prepared.count.Added =
                c.Dialect.InsertMeasurements(c, rows, journal.AfterBatch, recorded ? &added : nullptr);
            // Rows the dialect did not add were already in the journal, so 10 prepared and 7 added
            // raise Known by 3.
            prepared.count.Known += total - prepared.count.Added;
            // A re-sent addition that brings nothing new, where a like import already exists, is
            // rolled back whole. This leaves no empty import row or history entry, and the counts
            // are still returned.
            if (again && prepared.count.Added == 0 && HasImportLike(c, importId, source)) {
                c.Rollback();
                return prepared.count;
            }
            if (recorded)
                RecordImport(c, import, prepared.count, added);
            // The dialect's hooks run around the commit, in this order.
            c.Dialect.BeforeImportCommit(c, prepared.count.Added);
            c.Commit();
            c.Dialect.AfterImportCommit(c, prepared.count.Added);
        } catch (...) {
            // Any failure inside the transaction rolls it back before passing on.
            c.Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        try {
            // Failed may throw; if it returns, the counts reached so far are returned.
            c.Failed(failure, JournalTexts::ImportFailed);
        } catch (...) {
            // A server's connection after a failed import is not trusted again.
            if (c.Dialect.ReconnectsAfterFailure())
                c.Close();
            throw;
        }
    }
    return prepared.count;
}

} // namespace

ImportCount Journal::Import(const Measurements& measurements, const JournalProvenance& source)
{
    // This is the recorded path, not sent again.
    return ImportInto(*this, measurements, source, ImportHistory::Recorded);
}

ImportCount Journal::ImportAgain(const Measurements& measurements, const JournalProvenance& source)
{
    return ImportWhole(*this, measurements, source, ImportHistory::Recorded, true);
}

ImportCount ImportInto(const Journal& journal, const Measurements& measurements, const JournalProvenance& source,
                       ImportHistory history)
{
    return ImportWhole(journal, measurements, source, history, false);
}

QString ImportCountText(const ImportCount& count)
{
    // Added fills the first argument and Known the second.
    return Tr(JournalTexts::Added, count.Added).arg(count.Added).arg(count.Known);
}
