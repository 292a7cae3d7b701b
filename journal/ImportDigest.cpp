/*
 * Builds what an import's history entry keeps of its rows and reads it back. Add writes each row
 * as zigzag LEB128 bytes into pending_, which goes to Sha256 in chunks of about 64 KiB. It also
 * appends the row's 32-bit check to checks_, big-endian, and folds consecutive ids into ranges_.
 * Json hashes the last chunk and emits all three; ImportRecordOf expands such an object into ids
 * again.
 */
#include "journal/ImportDigest.h"

#include <QDateTime>
#include <QJsonArray>

#include <array>

namespace {

// Bytes gathered before the hash takes them: its per-call cost stays small
// beside 131 070 rows.
constexpr qsizetype kHashChunk = 64 * 1024;

quint64 Mix(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Written into a row's own buffer, appended once a row: a QByteArray's
// append per byte costs more than the hash of it.
char* PutInteger(char* at, qint64 value)
{
    // Zigzag moves the sign into the lowest bit so small negatives stay short: -1 becomes 1, 1
    // becomes 2, 300 becomes 600.
    quint64 zigzag = (static_cast<quint64>(value) << 1) ^ static_cast<quint64>(value >> 63);
    // Seven bits a byte, the high bit set on every byte but the last: 600 is written as 0xD8 0x04,
    // and a 64-bit value takes at most ten bytes.
    while (zigzag >= 0x80) {
        *at++ = static_cast<char>((zigzag & 0x7f) | 0x80);
        zigzag >>= 7;
    }
    *at++ = static_cast<char>(zigzag);
    return at;
}

// Nine fields of at most ten bytes each.
constexpr int kRowBytes = 9 * 10;

std::array<qint64, 9> FieldsOf(const StoredMeasurement& row)
{
    return {row.Id,   row.Moment,     row.Number,         row.Value, row.Low,
            row.High, row.Generation, row.MaterialNumber, row.Import};
}

} // namespace

quint32 RowCheck(const StoredMeasurement& row)
{
    quint64 h = 0x9e3779b97f4a7c15ULL;
    for (const qint64 field : FieldsOf(row))
        h = Mix(h ^ static_cast<quint64>(field));
    return static_cast<quint32>(h ^ (h >> 32));
}

ImportDigest::ImportDigest()
{
    // The slack over one chunk keeps a row appended just below the threshold, at most 90 bytes,
    // from growing the buffer.
    pending_.reserve(kHashChunk + 128);
}

void ImportDigest::Add(const StoredMeasurement& row)
{
    char bytes[kRowBytes];
    char* end = bytes;
    for (const qint64 field : FieldsOf(row))
        end = PutInteger(end, field);
    pending_.append(bytes, end - bytes);
    if (pending_.size() >= kHashChunk)
        Flush();
    const quint32 check = RowCheck(row);
    const char checkBytes[] = {static_cast<char>(check >> 24), static_cast<char>(check >> 16),
                               static_cast<char>(check >> 8), static_cast<char>(check)};
    checks_.append(checkBytes, sizeof checkBytes);
    // Ids 5, 6, 7, 10 give [5, 7] and [10, 10]; a repeated id starts a new range, as it is not
    // last_ + 1.
    if (count_ > 0 && row.Id == last_ + 1)
        ranges_.back().second = row.Id;
    else
        ranges_.emplace_back(row.Id, row.Id);
    last_ = row.Id;
    ++count_;
}

void ImportDigest::Flush()
{
    hash_.Add(pending_);
    pending_.clear();
}

QJsonObject ImportDigest::Json()
{
    Flush();
    QJsonArray ids;
    for (const auto& [first, last] : ranges_)
        ids.append(QJsonArray{first, last});
    return {{QStringLiteral("ids"), ids},
            {QStringLiteral("checks"), QString::fromLatin1(checks_.toBase64())},
            {QStringLiteral("digest"), QString::fromLatin1(hash_.Result().toHex())}};
}

ImportRecord ImportRecordOf(const QJsonObject& after)
{
    ImportRecord record;
    const QJsonValue ids = after.value(QStringLiteral("ids"));
    const QJsonValue checks = after.value(QStringLiteral("checks"));
    const QJsonValue digest = after.value(QStringLiteral("digest"));
    // Any of the three keys missing or of the wrong type returns the default record, Valid false.
    if (!ids.isArray() || !checks.isString() || !digest.isString())
        return record;
    for (const QJsonValue& range : ids.toArray()) {
        const QJsonArray ends = range.toArray();
        const qint64 first = ends.at(0).toInteger();
        const qint64 last = ends.at(1).toInteger();
        for (qint64 id = first; id <= last && last - first < (qint64(1) << 31); ++id)
            record.Ids.push_back(id);
    }
    record.Checks = QByteArray::fromBase64(checks.toString().toLatin1());
    record.Digest = digest.toString().toLatin1();
    // Valid only where Checks holds exactly four bytes per expanded id: ranges [1, 3] and [9, 9]
    // need 16 bytes.
    record.Valid = record.Checks.size() == static_cast<qsizetype>(record.Ids.size()) * 4;
    return record;
}

QJsonObject ProvenanceJson(const QVariant& readAt, const QVariant& meterVersion, const QVariant& file,
                           const QVariant& enteredAt)
{
    const auto moment = [](const QVariant& seconds) {
        if (seconds.isNull())
            return QJsonValue();
        return QJsonValue(QDateTime::fromSecsSinceEpoch(seconds.toLongLong(), Qt::UTC).toString(Qt::ISODate));
    };
    return {{QStringLiteral("read_at"), moment(readAt)},
            {QStringLiteral("meter_version"), QString::fromUtf8(meterVersion.toByteArray())},
            {QStringLiteral("file"), QString::fromUtf8(file.toByteArray())},
            {QStringLiteral("entered_at"), moment(enteredAt)}};
}
