#pragma once
// What an import's history entry keeps of the measurements it added, so that
// a row changed, deleted or slipped in behind the program's back is found and
// named: their numbers (as ranges), a 32-bit check of each row that finds the
// row, and the SHA-256 of them all that proves the whole. The material entry
// is left out: a later import may join it with another (JournalMaterials).
// Internal to journal/.

#include "journal/Sha256.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

// A measurement's row as stored, the material entry left out.
struct StoredMeasurement {
    qint64 Id = 0;
    qint64 Moment = 0;
    qint64 Number = 0;
    qint64 Value = 0;
    qint64 Low = -1;
    qint64 High = -1;
    qint64 Generation = 0;
    qint64 MaterialNumber = -1; // -1: none
    qint64 Import = 0;
};

// The 32-bit check of a row: its fields mixed (SplitMix64's finalizer), not
// a proof, only a finder; the import's SHA-256 is the proof.
quint32 RowCheck(const StoredMeasurement& row);

// The rows an import added, taken in the order of their numbers.
class ImportDigest {
public:
    ImportDigest();
    void Add(const StoredMeasurement& row);
    int Count() const { return count_; }
    // "ids": [[first, last], …], "checks": the rows' checks (4 bytes each,
    // big-endian) in Base64, "digest": the SHA-256 in hex of the rows, each
    // field of each row in the order of StoredMeasurement as a zigzag LEB128
    // integer.
    QJsonObject Json();

private:
    void Flush();

    Sha256 hash_;
    QByteArray pending_;
    std::vector<std::pair<qint64, qint64>> ranges_;
    QByteArray checks_;
    int count_ = 0;
    qint64 last_ = 0;
};

// An import's row as its entry keeps it: "read_at" and "entered_at" (UTC,
// ISO 8601, null where none), "meter_version", "file". The values as the
// database gives them (seconds or NULL, UTF-8 bytes or NULL).
QJsonObject ProvenanceJson(const QVariant& readAt, const QVariant& meterVersion, const QVariant& file,
                           const QVariant& enteredAt);

// What an import's entry says it added; Valid false where the entry holds
// none of it.
struct ImportRecord {
    bool Valid = false;
    std::vector<qint64> Ids; // ascending
    QByteArray Checks;       // 4 bytes a row, in the order of Ids
    QByteArray Digest;       // hex
};
ImportRecord ImportRecordOf(const QJsonObject& after);
