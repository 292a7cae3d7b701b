#include "journal/Journal.h"

#include "journal/JournalConnection.h"
#include "journal/JournalDisk.h"
#include "journal/JournalFilters.h"
#include "journal/JournalMaterials.h"
#include "journal/JournalSchema.h"
#include "journal/JournalTexts.h"
#include "journal/JournalValues.h"
#include "journal/MeasurementRows.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

// Opening the journal: the place checked, the driver's connection made, a
// newer schema or another program's file refused, an older schema brought
// forward; and a server's connection opened again where it went away.

Journal::Journal(const JournalLocation& location)
    : location_(location), connection_(std::make_unique<JournalConnection>(location))
{
    JournalConnection& c = *connection_;
    const JournalDialect& d = c.Dialect;
    c.ReadOnly = d.CheckPlace(location);
    if (!QSqlDatabase::isDriverAvailable(d.Driver()))
        throw JournalError(Tr(JournalTexts::NoDriver).arg(location.Describe(), d.Driver()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(d.Driver(), c.Name);
        d.Configure(db, location, c.ReadOnly);
        if (!db.open())
            throw JournalError(Tr(d.CannotOpen()).arg(location.Describe(), CauseOnDisk(location, c.OpenFailure())));
    }
    const auto refuseNewer = [&](int version) {
        if (version > kJournalSchemaVersion)
            d.Refuse(Tr(JournalTexts::NewerSchema).arg(location.Describe()).arg(version).arg(kJournalSchemaVersion));
    };
    try {
        for (const QString& setting : d.SessionSettings())
            c.Exec(setting);
        int version = SchemaVersion(c);
        refuseNewer(version);
        if (version == 0 && HoldsForeignTables(c))
            d.Refuse(Tr(JournalTexts::NotSqlite).arg(location.Describe()));
        if (c.ReadOnly) {
            if (version < kJournalSchemaVersion)
                throw JournalFileUnusable(Tr(JournalTexts::ReadOnly).arg(location.Describe()));
            return;
        }
        for (const QString& setting : d.WriterSettings())
            c.Exec(setting);
        if (version == kJournalSchemaVersion)
            return;
        c.Begin();
        try {
            version = SchemaVersion(c); // another program may have been first
            refuseNewer(version);
            if (version < kJournalSchemaVersion)
                MigrateSchema(c, version);
            c.Commit();
        } catch (...) {
            c.Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        d.OpenFailed(failure, location);
    }
}

Journal::~Journal() = default;

JournalConnection& Journal::Open() const
{
    if (!connection_->Database().isOpen()) {
        Journal fresh(location_);
        connection_ = std::move(fresh.connection_);
    }
    return *connection_;
}

bool Journal::ReadOnly() const
{
    return connection_->ReadOnly;
}

std::unique_ptr<Journal> OpenChosenJournal(const QString& commandLine, const QString& settings)
{
    JournalLocation location;
    QString error;
    if (!ParseJournalLocation(ChosenJournalText(commandLine, settings), location, error))
        throw JournalError(error);
    return std::make_unique<Journal>(location);
}

// Imports: the measurements a read or a file brings, each once, in one
// transaction; the rows themselves go on the database's fast path
// (MeasurementRows.h, chosen by the dialect).

namespace {

// One measurement as the journal knows it.
struct Keyed {
    qint64 moment;
    qint64 number;
    qint64 value;
    qint64 low;
    qint64 high;
    const Measurement* taken;
    QString ru;
    QString en;

    auto Identity() const { return std::tie(moment, number, value, low, high); }
};

// The name a table shows is in the language of the table: Cyrillic names
// are taken as Russian, others as English, where the import knows only one.
void NamesOf(const Measurement& m, QString& ru, QString& en)
{
    ru = m.MaterialRu;
    en = m.MaterialEn;
    if (!ru.isEmpty() || !en.isEmpty() || m.Material.isEmpty())
        return;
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
        if (m.RecordNumber < 0 || !m.HasValue() || !m.HasMoment()) {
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
    std::stable_sort(prepared.items.begin(), prepared.items.end(),
                     [](const Keyed& a, const Keyed& b) { return a.Identity() < b.Identity(); });
    std::vector<Keyed> unique;
    unique.reserve(prepared.items.size());
    for (Keyed& item : prepared.items) {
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

// The import's own row: where its measurements came from; its id.
qint64 InsertImport(const JournalConnection& c, const JournalProvenance& source)
{
    QSqlQuery import = c.Prepare(QStringLiteral(
        "INSERT INTO imports (read_at, meter_version, file, entered_at) VALUES (?, ?, ?, ?) RETURNING id"));
    import.addBindValue(UtcSecondsOrNull(source.ReadAt));
    import.addBindValue(BytesOrNull(source.MeterVersion));
    import.addBindValue(BytesOrNull(source.File));
    import.addBindValue(QDateTime::currentSecsSinceEpoch());
    c.Run(import);
    if (!import.next())
        throw DatabaseFailure{QStringLiteral("no import id")};
    const qint64 id = import.value(0).toLongLong();
    import.finish();
    return id;
}

} // namespace

ImportCount Journal::Import(const Measurements& measurements, const JournalProvenance& source)
{
    if (connection_->ReadOnly)
        throw JournalFileUnusable(Tr(JournalTexts::ReadOnly).arg(location_.Describe()));
    Prepared prepared = PrepareImport(measurements);
    const JournalConnection& c = Open();
    try {
        c.Begin();
        try {
            const qint64 importId = InsertImport(c, source);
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
            prepared.count.Added = c.Dialect.InsertMeasurements(c, rows, AfterBatch);
            c.Dialect.BeforeImportCommit(c, prepared.count.Added);
            c.Commit();
            prepared.count.Known += total - prepared.count.Added;
            c.Dialect.AfterImportCommit(c, prepared.count.Added);
        } catch (...) {
            c.Rollback();
            throw;
        }
    } catch (const DatabaseFailure& failure) {
        if (c.Dialect.ReconnectsAfterFailure())
            connection_->Close();
        throw JournalError(
            Tr(JournalTexts::ImportFailed).arg(location_.Describe(), CauseOnDisk(location_, failure.cause)));
    }
    return prepared.count;
}

QString ImportCountText(const ImportCount& count)
{
    return Tr(JournalTexts::Added).arg(count.Added).arg(count.Known);
}

// Queries: a list in one of six orders, read a page at a time after the last
// row of the page before (through an index of the order); counts; the
// statistics the database sums per material entry.

namespace {

// n, mean, sample standard deviation and CV % of values summed in
// ten-thousandths (exact integers) by the database.
void FinishFigures(JournalFigures& figures, double sum, double squares)
{
    if (figures.Count == 0)
        return;
    const long double n = static_cast<long double>(figures.Count);
    figures.Mean = static_cast<double>(sum / n / 10000.0L);
    if (figures.Count > 1) {
        long double variance = (n * squares - static_cast<long double>(sum) * sum) / (n * (n - 1));
        variance = std::max<long double>(variance, 0);
        figures.StandardDeviation = static_cast<double>(std::sqrt(variance) / 10000.0L);
        if (figures.Mean != 0)
            figures.VariationPercent = figures.StandardDeviation / figures.Mean * 100.0;
    }
}

// One stretch of an order: the rows it holds and the keys that order them,
// the last always the measurement's number. Most orders are one stretch; by
// material, one per material in the order of their names (so each is read
// through its index); by notes, the measurements without any, then those
// with (few, read through their own table).
struct Segment {
    QString where; // empty: every row of the filter
    QVariantList values;
    QStringList keys;
    QVariantList afterKeys; // the keys of the filter's After, where it is in this stretch
    int side = 1;           // where the stretch is against After: -1 before, 0 holds it, 1 after
};

QVariantList KeysOf(const JournalEntry& e, JournalColumn column)
{
    const Measurement& m = e.Taken;
    switch (column) {
    case JournalColumn::Number:
        return {qint64(m.RecordNumber), e.Id};
    case JournalColumn::Value:
        return {qint64(m.ValueKey()), e.Id};
    case JournalColumn::Range:
        return {m.HasRange() ? qint64(m.RangeLowKey()) : qint64(-1),
                m.HasRange() ? qint64(m.RangeHighKey()) : qint64(-1), e.Id};
    case JournalColumn::Notes:
        if (e.Notes.isEmpty())
            return {e.Id};
        return {e.Notes.toUtf8(), e.Id};
    default:
        return {MomentOf(m), qint64(m.RecordNumber), e.Id};
    }
}

QStringList MomentKeys()
{
    return {QStringLiteral("m.moment"), QStringLiteral("m.record_number"), QStringLiteral("m.id")};
}

std::vector<Segment> MaterialSegments(const JournalConnection& c, const JournalEntry* after)
{
    struct Entry {
        qint64 id;
        QString name;
    };
    std::vector<Entry> materials;
    QSqlQuery query = c.Exec(QStringLiteral("SELECT id, name_ru, name_en FROM materials"));
    while (query.next())
        materials.push_back(
            {query.value(0).toLongLong(), ShownName(TextOfBytes(query.value(1)), TextOfBytes(query.value(2)))});
    auto before = [](const QString& name, qint64 id, const QString& otherName, qint64 otherId) {
        const int by = QString::localeAwareCompare(name, otherName);
        return by != 0 ? by < 0 : id < otherId;
    };
    std::sort(materials.begin(), materials.end(),
              [&](const Entry& a, const Entry& b) { return before(a.name, a.id, b.name, b.id); });
    std::vector<Segment> segments;
    for (const Entry& material : materials) {
        Segment segment{QStringLiteral("m.material_id = ?"), {material.id}, MomentKeys(), {}, 1};
        if (after) {
            const QString afterName = ShownName(after->Taken.MaterialRu, after->Taken.MaterialEn);
            if (material.id == after->MaterialId)
                segment.side = 0;
            else if (before(material.name, material.id, afterName, after->MaterialId))
                segment.side = -1;
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

// Ascending; a descending order reads them the other way round.
std::vector<Segment> SegmentsOf(const JournalConnection& c, const JournalFilter& filter)
{
    const JournalEntry* after = filter.After.get();
    const JournalColumn column = filter.Order.Column;
    std::vector<Segment> segments;
    switch (column) {
    case JournalColumn::Material:
        segments = MaterialSegments(c, after);
        break;
    case JournalColumn::Notes: {
        const int afterSide = after && !after->Notes.isEmpty() ? 1 : 0;
        segments.push_back(
            {QStringLiteral("n.measurement_id IS NULL"), {}, {QStringLiteral("m.id")}, {}, after ? -afterSide : 1});
        segments.push_back({QStringLiteral("n.measurement_id IS NOT NULL"),
                            {},
                            {QStringLiteral("n.notes"), QStringLiteral("m.id")},
                            {},
                            after ? 1 - afterSide : 1});
        break;
    }
    case JournalColumn::Number:
        segments.push_back({{}, {}, {QStringLiteral("m.record_number"), QStringLiteral("m.id")}, {}, 1});
        break;
    case JournalColumn::Value:
        segments.push_back({{}, {}, {QStringLiteral("m.value_key"), QStringLiteral("m.id")}, {}, 1});
        break;
    case JournalColumn::Range:
        segments.push_back(
            {{}, {}, {QStringLiteral("m.range_low"), QStringLiteral("m.range_high"), QStringLiteral("m.id")}, {}, 1});
        break;
    default:
        segments.push_back({{}, {}, MomentKeys(), {}, 1});
        break;
    }
    if (column != JournalColumn::Material && column != JournalColumn::Notes && after)
        segments.front().side = 0;
    for (Segment& segment : segments)
        if (segment.side == 0)
            segment.afterKeys = KeysOf(*after, column);
    if (filter.Order.Descending) {
        std::reverse(segments.begin(), segments.end());
        if (after)
            for (Segment& segment : segments)
                segment.side = -segment.side;
    }
    return segments;
}

// After the keys' values in the order: k1 > v1, or k1 = v1 and the rest after
// theirs; written so the first key bounds an index's range.
QString AfterCondition(const QStringList& keys, bool descending, QVariantList& values, const QVariantList& after)
{
    const QString op = descending ? QStringLiteral("<") : QStringLiteral(">");
    if (keys.size() == 1) {
        values << after[0];
        return QStringLiteral("%1 %2 ?").arg(keys[0], op);
    }
    const QStringList rest = keys.mid(1);
    QStringList marks;
    for (qsizetype i = 1; i < keys.size(); ++i)
        marks << QStringLiteral("?");
    values << after[0] << after[0];
    values << after.mid(1);
    const QString restSql =
        rest.size() == 1
            ? QStringLiteral("%1 %2 ?").arg(rest[0], op)
            : QStringLiteral("(%1) %2 (%3)").arg(rest.join(QLatin1Char(',')), op, marks.join(QLatin1Char(',')));
    return QStringLiteral("%1 %2= ? AND (%1 %2 ? OR %3)").arg(keys[0], op, restSql);
}

const char* const kEntrySelect =
    "SELECT m.moment, m.record_number, m.value_key, m.range_low, m.range_high, m.generation, "
    "m.material_number, t.name_ru, t.name_en, i.read_at, i.meter_version, i.file, i.entered_at, m.id, n.notes, "
    "m.material_id "
    "FROM measurements m JOIN materials t ON t.id = m.material_id JOIN imports i ON i.id = m.import_id "
    "LEFT JOIN measurement_notes n ON n.measurement_id = m.id";

JournalEntry EntryOf(const QSqlQuery& query)
{
    JournalEntry entry;
    Measurement& m = entry.Taken;
    const QDateTime moment = MeterClock(query.value(0).toLongLong());
    m.Date = moment.date();
    m.Time = moment.time();
    m.RecordNumber = query.value(1).toLongLong();
    m.Value = query.value(2).toLongLong() / 10000.0;
    const qint64 low = query.value(3).toLongLong();
    const qint64 high = query.value(4).toLongLong();
    if (low != -1 || high != -1) {
        m.RangeLow = low / 100.0;
        m.RangeHigh = high / 100.0;
    }
    m.Source = static_cast<Generation>(query.value(5).toInt());
    m.MaterialIndex = query.value(6).isNull() ? -1 : query.value(6).toInt();
    m.MaterialRu = TextOfBytes(query.value(7));
    m.MaterialEn = TextOfBytes(query.value(8));
    m.Material = ShownName(m.MaterialRu, m.MaterialEn);
    entry.Source.ReadAt = LocalMomentOf(query.value(9));
    entry.Source.MeterVersion = TextOfBytes(query.value(10));
    entry.Source.File = TextOfBytes(query.value(11));
    entry.EnteredAt = LocalMomentOf(query.value(12));
    entry.Id = query.value(13).toLongLong();
    entry.Notes = TextOfBytes(query.value(14));
    entry.MaterialId = query.value(15).toLongLong();
    return entry;
}

// The WHERE of the filter, the stretch and what comes after `After`.
QString WhereOf(const Condition& condition, const Segment& segment, bool descending, QVariantList& values)
{
    QString sql = condition.sql;
    values = condition.values;
    auto add = [&sql](const QString& part) {
        sql += (sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + part;
    };
    if (!segment.where.isEmpty()) {
        add(segment.where);
        values << segment.values;
    }
    if (segment.side == 0)
        add(AfterCondition(segment.keys, descending, values, segment.afterKeys));
    return sql;
}

long long CountIn(const JournalConnection& c, const Condition& condition, const Segment& segment)
{
    QVariantList values;
    const QString where = WhereOf(condition, segment, false, values);
    QSqlQuery query = c.Prepare(QStringLiteral("SELECT count(*) FROM measurements m LEFT JOIN measurement_notes n "
                                               "ON n.measurement_id = m.id") +
                                where);
    for (const QVariant& value : values)
        query.addBindValue(value);
    c.Run(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

void FetchInto(const JournalConnection& c, const Condition& condition, const Segment& segment, bool descending,
               int limit, long long offset, std::vector<JournalEntry>& entries)
{
    QVariantList values;
    QString sql = QLatin1String(kEntrySelect) + WhereOf(condition, segment, descending, values);
    QStringList order;
    for (const QString& key : segment.keys)
        order << key + (descending ? QStringLiteral(" DESC") : QString());
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        values << limit;
        if (offset > 0) {
            sql += QStringLiteral(" OFFSET ?");
            values << offset;
        }
    }
    QSqlQuery query = c.Prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    c.Run(query);
    while (query.next())
        entries.push_back(EntryOf(query));
}

} // namespace

std::vector<JournalEntry> Journal::List(const JournalFilter& filter) const
{
    const JournalConnection& c = Open();
    return c.Read([&] {
        std::vector<JournalEntry> entries;
        const Condition condition = ConditionOf(c, filter);
        if (condition.none)
            return entries;
        const std::vector<Segment> segments = SegmentsOf(c, filter);
        long long skip = filter.After || filter.Limit < 0 ? 0 : filter.Offset;
        for (const Segment& segment : segments) {
            if (segment.side < 0)
                continue;
            const int wanted = filter.Limit < 0 ? -1 : filter.Limit - static_cast<int>(entries.size());
            if (wanted == 0)
                break;
            if (skip > 0 && segments.size() > 1) {
                const long long held = CountIn(c, condition, segment);
                if (held <= skip) {
                    skip -= held;
                    continue;
                }
            }
            FetchInto(c, condition, segment, filter.Order.Descending, wanted, skip, entries);
            skip = 0;
        }
        return entries;
    });
}

JournalStatistics Journal::Statistics(const JournalFilter& filter) const
{
    const JournalConnection& c = Open();
    JournalStatistics statistics = c.Read([&] {
        JournalStatistics read;
        const Condition condition = ConditionOf(c, filter);
        if (condition.none)
            return read;
        QSqlQuery query = c.Prepare(
            QStringLiteral("SELECT t.name_ru, t.name_en, count(*), sum(m.value_key), sum(m.value_key * m.value_key), "
                           "min(m.value_key), max(m.value_key), min(m.moment), max(m.moment) "
                           "FROM measurements m JOIN materials t ON t.id = m.material_id") +
            condition.sql + QStringLiteral(" GROUP BY t.id, t.name_ru, t.name_en"));
        for (const QVariant& value : condition.values)
            query.addBindValue(value);
        c.Run(query);
        double sum = 0;
        double squares = 0;
        JournalFigures& overall = read.Overall;
        while (query.next()) {
            JournalFigures figures;
            figures.MaterialRu = TextOfBytes(query.value(0));
            figures.MaterialEn = TextOfBytes(query.value(1));
            figures.Count = query.value(2).toLongLong();
            const double groupSum = query.value(3).toDouble();
            const double groupSquares = query.value(4).toDouble();
            figures.Minimum = query.value(5).toLongLong() / 10000.0;
            figures.Maximum = query.value(6).toLongLong() / 10000.0;
            figures.First = MeterClock(query.value(7).toLongLong());
            figures.Last = MeterClock(query.value(8).toLongLong());
            FinishFigures(figures, groupSum, groupSquares);
            sum += groupSum;
            squares += groupSquares;
            overall.Minimum = overall.Count ? std::min(overall.Minimum, figures.Minimum) : figures.Minimum;
            overall.Maximum = overall.Count ? std::max(overall.Maximum, figures.Maximum) : figures.Maximum;
            overall.First = overall.Count ? std::min(overall.First, figures.First) : figures.First;
            overall.Last = overall.Count ? std::max(overall.Last, figures.Last) : figures.Last;
            overall.Count += figures.Count;
            read.Materials.push_back(std::move(figures));
        }
        FinishFigures(overall, sum, squares);
        return read;
    });
    std::sort(statistics.Materials.begin(), statistics.Materials.end(),
              [](const JournalFigures& a, const JournalFigures& b) {
                  return QString::localeAwareCompare(ShownName(a.MaterialRu, a.MaterialEn),
                                                     ShownName(b.MaterialRu, b.MaterialEn)) < 0;
              });
    return statistics;
}

long long Journal::Count() const
{
    const JournalConnection& c = Open();
    return c.Read([&] {
        QSqlQuery query = c.Exec(QStringLiteral("SELECT count(*) FROM measurements"));
        return query.next() ? query.value(0).toLongLong() : 0LL;
    });
}

long long Journal::Count(const JournalFilter& filter) const
{
    const JournalConnection& c = Open();
    return c.Read([&] {
        // A text's measurements in two halves, each counted through an index.
        const bool text = filter.Text && !filter.Text->isEmpty();
        long long count = 0;
        for (const TextPart part : {text ? TextPart::Names : TextPart::Either, TextPart::NotesOnly}) {
            const Condition condition = ConditionOf(c, filter, part);
            if (condition.none)
                return 0LL;
            QSqlQuery query = c.Prepare(QStringLiteral("SELECT count(*) FROM measurements m") + condition.sql);
            for (const QVariant& value : condition.values)
                query.addBindValue(value);
            c.Run(query);
            count += query.next() ? query.value(0).toLongLong() : 0;
            if (!text)
                break;
        }
        return count;
    });
}

// Samples: named groups of measurements of one specimen, made from a filter
// or from the measurements' own numbers; a sample is itself a filter, so its
// figures are the statistics' own.

namespace {

// The sample's row, its id; a name already taken throws.
qint64 InsertSample(const JournalConnection& c, const JournalSample& sample)
{
    QSqlQuery taken = c.Prepare(QStringLiteral("SELECT count(*) FROM samples WHERE digest = ?"));
    taken.addBindValue(DigestOf(sample.Name));
    c.Run(taken);
    if (taken.next() && taken.value(0).toLongLong() > 0)
        throw JournalError(Tr(JournalTexts::SampleExists).arg(c.Location.Describe(), sample.Name));
    taken.finish();
    QSqlQuery insert = c.Prepare(QStringLiteral(
        "INSERT INTO samples (name, digest, material, sample_code, operator, received, notes, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
    insert.addBindValue(sample.Name.toUtf8());
    insert.addBindValue(DigestOf(sample.Name));
    insert.addBindValue(BytesOrNull(sample.Material));
    insert.addBindValue(BytesOrNull(sample.SampleId));
    insert.addBindValue(BytesOrNull(sample.Operator));
    insert.addBindValue(sample.Received.isValid() ? QVariant(sample.Received.toJulianDay()) : NullInteger());
    insert.addBindValue(BytesOrNull(sample.Notes));
    insert.addBindValue(QDateTime::currentSecsSinceEpoch());
    c.Run(insert);
    if (!insert.next())
        throw DatabaseFailure{QStringLiteral("no sample id")};
    const qint64 id = insert.value(0).toLongLong();
    insert.finish();
    return id;
}

} // namespace

int Journal::AddSample(const JournalSample& sample, const JournalFilter& members)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        const qint64 id = InsertSample(c, sample);
        const Condition condition = ConditionOf(c, members);
        if (condition.none)
            return 0;
        QString sql = QStringLiteral(
                          "INSERT INTO sample_members (sample_id, measurement_id) SELECT ?, m.id FROM measurements m") +
                      condition.sql;
        if (members.Limit >= 0)
            sql += QStringLiteral(" ORDER BY m.moment, m.record_number LIMIT ?");
        QSqlQuery insert = c.Prepare(sql);
        insert.addBindValue(id);
        for (const QVariant& value : condition.values)
            insert.addBindValue(value);
        if (members.Limit >= 0)
            insert.addBindValue(members.Limit);
        c.Run(insert);
        return insert.numRowsAffected();
    });
}

int Journal::AddSample(const JournalSample& sample, const std::vector<qint64>& ids)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        const qint64 id = InsertSample(c, sample);
        QSqlQuery insert =
            c.Prepare(QStringLiteral("INSERT INTO sample_members (sample_id, measurement_id) "
                                     "SELECT ?, id FROM measurements WHERE id = ? ON CONFLICT DO NOTHING"));
        int added = 0;
        for (const qint64 member : ids) {
            insert.bindValue(0, id);
            insert.bindValue(1, member);
            c.Run(insert);
            added += std::max(insert.numRowsAffected(), 0);
        }
        return added;
    });
}

std::vector<JournalSampleFigures> Journal::Samples() const
{
    const JournalConnection& c = Open();
    std::vector<JournalSampleFigures> samples = c.Read([&] {
        std::vector<JournalSampleFigures> read;
        QSqlQuery query =
            c.Prepare(QStringLiteral("SELECT name, material, sample_code, operator, received, notes FROM samples"));
        c.Run(query);
        while (query.next()) {
            JournalSampleFigures item;
            JournalSample& sample = item.Sample;
            sample.Name = TextOfBytes(query.value(0));
            sample.Material = TextOfBytes(query.value(1));
            sample.SampleId = TextOfBytes(query.value(2));
            sample.Operator = TextOfBytes(query.value(3));
            if (!query.value(4).isNull())
                sample.Received = QDate::fromJulianDay(query.value(4).toLongLong());
            sample.Notes = TextOfBytes(query.value(5));
            read.push_back(std::move(item));
        }
        return read;
    });
    for (JournalSampleFigures& item : samples) {
        JournalFilter members;
        members.Sample = item.Sample.Name;
        item.Figures = Statistics(members).Overall;
    }
    std::sort(samples.begin(), samples.end(), [](const JournalSampleFigures& a, const JournalSampleFigures& b) {
        return QString::localeAwareCompare(a.Sample.Name, b.Sample.Name) < 0;
    });
    return samples;
}

std::optional<JournalSampleFigures> Journal::SampleNamed(const QString& name) const
{
    for (JournalSampleFigures& item : Samples())
        if (item.Sample.Name == name)
            return std::move(item);
    return std::nullopt;
}

// Removal: measurements leave the journal and every sample they were in, at
// once; taken out, they are kept with all that puts them back as they were
// (the same numbers, import, notes and samples), in one transaction.

namespace {

// Inside a change: the measurements leave every sample, their notes and the
// journal; the number removed.
int RemoveRows(const JournalConnection& c, const std::vector<qint64>& ids)
{
    if (ids.empty())
        return 0;
    const struct {
        const char* table;
        const char* column;
    } parts[] = {{"sample_members", "measurement_id"}, {"measurement_notes", "measurement_id"}, {"measurements", "id"}};
    int removed = 0;
    for (const auto& part : parts) {
        QSqlQuery query = c.Prepare(QStringLiteral("DELETE FROM %1 WHERE %2")
                                        .arg(QLatin1String(part.table), c.Dialect.IdsIn(QLatin1String(part.column))));
        query.addBindValue(c.Dialect.IdsValue(ids));
        c.Run(query);
        removed = std::max(query.numRowsAffected(), 0); // the measurements' own, last
    }
    return removed;
}

// The rows of the measurements of these ids, with their samples.
std::vector<JournalRemoval::Row> RowsOf(const JournalConnection& c, const std::vector<qint64>& ids)
{
    std::vector<JournalRemoval::Row> rows;
    if (ids.empty())
        return rows;
    QSqlQuery query =
        c.Prepare(QStringLiteral("SELECT m.id, m.moment, m.record_number, m.value_key, m.range_low, m.range_high, "
                                 "m.generation, m.material_number, "
                                 "m.material_id, t.name_ru, t.name_en, m.import_id, n.notes FROM measurements m "
                                 "JOIN materials t ON t.id = m.material_id LEFT JOIN measurement_notes n ON "
                                 "n.measurement_id = m.id WHERE %1 "
                                 "ORDER BY m.id")
                      .arg(c.Dialect.IdsIn(QStringLiteral("m.id"))));
    query.addBindValue(c.Dialect.IdsValue(ids));
    c.Run(query);
    QHash<qint64, size_t> at;
    while (query.next()) {
        at.insert(query.value(0).toLongLong(), rows.size());
        rows.push_back({query.value(0).toLongLong(),
                        query.value(1).toLongLong(),
                        query.value(2).toLongLong(),
                        query.value(3).toLongLong(),
                        query.value(4).toLongLong(),
                        query.value(5).toLongLong(),
                        query.value(6).toInt(),
                        query.value(7).isNull() ? NullInteger() : QVariant(query.value(7).toLongLong()),
                        query.value(8).toLongLong(),
                        TextOfBytes(query.value(9)),
                        TextOfBytes(query.value(10)),
                        query.value(11).toLongLong(),
                        TextOfBytes(query.value(12)),
                        {}});
    }
    query.finish();
    QSqlQuery samples = c.Prepare(QStringLiteral("SELECT measurement_id, sample_id FROM sample_members WHERE %1 "
                                                 "ORDER BY measurement_id, sample_id")
                                      .arg(c.Dialect.IdsIn(QStringLiteral("measurement_id"))));
    samples.addBindValue(c.Dialect.IdsValue(ids));
    c.Run(samples);
    while (samples.next())
        rows[at.value(samples.value(0).toLongLong())].Samples.push_back(samples.value(1).toLongLong());
    return rows;
}

// The material entry of the row, or the one its names have now: an import
// may have joined its entry with another meanwhile.
qint64 MaterialNow(const JournalConnection& c, const JournalRemoval::Row& row)
{
    QSqlQuery find = c.Prepare(QStringLiteral("SELECT count(*) FROM materials WHERE id = ?"));
    find.addBindValue(row.MaterialId);
    c.Run(find);
    if (find.next() && find.value(0).toLongLong() > 0)
        return row.MaterialId;
    find.finish();
    return ResolveMaterial(c, row.MaterialRu, row.MaterialEn);
}

// One statement for each batch of rows: prepared once for the full batches,
// once more for the last, shorter one.
class Batches {
public:
    Batches(const JournalConnection& c, QString sql, int size, QString mark = QStringLiteral("?"))
        : c_(c), sql_(std::move(sql)), size_(size), mark_(std::move(mark))
    {}

    // Its values are bound by position: (row - first) * size + column.
    QSqlQuery& For(int count)
    {
        if (count != c_.Dialect.PutBackRows()) {
            last_ = c_.Prepare(sql_.arg(Marks(count, size_, mark_)));
            return *last_;
        }
        if (!full_)
            full_ = c_.Prepare(sql_.arg(Marks(count, size_, mark_)));
        return *full_;
    }

private:
    static QString Marks(int count, int size, const QString& mark);

    const JournalConnection& c_;
    QString sql_;
    int size_;
    QString mark_;
    std::optional<QSqlQuery> full_;
    std::optional<QSqlQuery> last_;
};

// "(?, ?), (?, ?)": count groups of size marks.
QString Batches::Marks(int count, int size, const QString& mark)
{
    QStringList one;
    for (int i = 0; i < size; ++i)
        one << mark;
    const QString group = QLatin1Char('(') + one.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList groups;
    for (int i = 0; i < count; ++i)
        groups << group;
    return groups.join(QStringLiteral(", "));
}

// The rows back under their own numbers; where an import brought the same
// measurement again meanwhile, the number it has now. Old number to new.
QHash<qint64, qint64> InsertRows(const JournalConnection& c, const std::vector<JournalRemoval::Row>& rows)
{
    QHash<qint64, qint64> materials;
    QHash<qint64, qint64> numbers;
    Batches batches(c,
                    QStringLiteral("INSERT INTO measurements (id, moment, record_number, value_key, range_low, "
                                   "range_high, generation, material_number, "
                                   "material_id, import_id) VALUES %1 ON CONFLICT DO NOTHING RETURNING id"),
                    10);
    const size_t batch = static_cast<size_t>(c.Dialect.PutBackRows());
    for (size_t first = 0; first < rows.size(); first += batch) {
        const int count = static_cast<int>(std::min(batch, rows.size() - first));
        QSqlQuery& insert = batches.For(count);
        for (size_t i = first; i < first + static_cast<size_t>(count); ++i) {
            const JournalRemoval::Row& row = rows[i];
            if (!materials.contains(row.MaterialId))
                materials.insert(row.MaterialId, MaterialNow(c, row));
            int column = static_cast<int>(i - first) * 10;
            for (const QVariant& value :
                 {QVariant(row.Id), QVariant(row.Moment), QVariant(row.Number), QVariant(row.Value), QVariant(row.Low),
                  QVariant(row.High), QVariant(row.Generation), row.MaterialNumber,
                  QVariant(materials.value(row.MaterialId)), QVariant(row.ImportId)})
                insert.bindValue(column++, value);
        }
        c.Run(insert);
        while (insert.next())
            numbers.insert(insert.value(0).toLongLong(), insert.value(0).toLongLong());
    }

    for (const JournalRemoval::Row& row : rows) {
        if (numbers.contains(row.Id))
            continue;
        QSqlQuery find =
            c.Prepare(QStringLiteral("SELECT id FROM measurements WHERE moment = ? AND record_number = ? AND "
                                     "value_key = ? AND range_low = ? AND range_high = ?"));
        for (const qint64 value : {row.Moment, row.Number, row.Value, row.Low, row.High})
            find.addBindValue(value);
        c.Run(find);
        if (!find.next())
            throw DatabaseFailure{QStringLiteral("measurement %1 could not be put back").arg(row.Id)};
        numbers.insert(row.Id, find.value(0).toLongLong());
    }
    return numbers;
}

// Rows of two values, many per statement: "INSERT … VALUES %1 …" or a
// statement that takes them as %1.
void InsertPairs(const JournalConnection& c, const QString& sql, const QString& mark,
                 const std::vector<std::pair<QVariant, QVariant>>& pairs)
{
    Batches batches(c, sql, 2, mark);
    const size_t batch = static_cast<size_t>(c.Dialect.PutBackRows());
    for (size_t first = 0; first < pairs.size(); first += batch) {
        const int count = static_cast<int>(std::min(batch, pairs.size() - first));
        QSqlQuery& insert = batches.For(count);
        for (size_t i = first; i < first + static_cast<size_t>(count); ++i) {
            insert.bindValue(static_cast<int>(i - first) * 2, pairs[i].first);
            insert.bindValue(static_cast<int>(i - first) * 2 + 1, pairs[i].second);
        }
        c.Run(insert);
    }
}

} // namespace

int Journal::Remove(const std::vector<qint64>& ids)
{
    const JournalConnection& c = Open();
    return c.Change([&] { return RemoveRows(c, ids); });
}

JournalRemoval Journal::TakeOut(const std::vector<qint64>& ids)
{
    const JournalConnection& c = Open();
    return c.Change([&] {
        JournalRemoval removal;
        removal.Rows = RowsOf(c, ids);
        std::vector<qint64> found;
        for (const JournalRemoval::Row& row : removal.Rows)
            found.push_back(row.Id);
        RemoveRows(c, found);
        return removal;
    });
}

void Journal::PutBack(const JournalRemoval& removal)
{
    const JournalConnection& c = Open();
    c.Change([&] {
        const QHash<qint64, qint64> numbers = InsertRows(c, removal.Rows);
        std::vector<std::pair<QVariant, QVariant>> members;
        std::vector<std::pair<QVariant, QVariant>> notes;
        for (const JournalRemoval::Row& row : removal.Rows) {
            const qint64 id = numbers.value(row.Id);
            for (const qint64 sample : row.Samples)
                members.emplace_back(sample, id);
            if (!row.Notes.isEmpty())
                notes.emplace_back(id, row.Notes.toUtf8());
        }
        // Samples removed meanwhile are left out.
        InsertPairs(
            c,
            QStringLiteral("WITH v (s, m) AS (VALUES %1) INSERT INTO sample_members (sample_id, measurement_id) "
                           "SELECT s, m FROM v WHERE s IN (SELECT id FROM samples) ON CONFLICT DO NOTHING"),
            QStringLiteral("CAST(? AS BIGINT)"), members);
        InsertPairs(
            c, QStringLiteral("INSERT INTO measurement_notes (measurement_id, notes) VALUES %1 ON CONFLICT DO NOTHING"),
            QStringLiteral("?"), notes);
    });
}

// Notes of a measurement, in a table of their own: few measurements have
// any, so a text filter or an order by notes reads only those.

void Journal::SetNotes(qint64 id, const QString& notes)
{
    const JournalConnection& c = Open();
    c.Change([&] {
        QSqlQuery drop = c.Prepare(QStringLiteral("DELETE FROM measurement_notes WHERE measurement_id = ?"));
        drop.addBindValue(id);
        c.Run(drop);
        if (notes.isEmpty())
            return;
        QSqlQuery insert = c.Prepare(QStringLiteral(
            "INSERT INTO measurement_notes (measurement_id, notes) SELECT id, ? FROM measurements WHERE id = ?"));
        insert.addBindValue(notes.toUtf8());
        insert.addBindValue(id);
        c.Run(insert);
    });
}
