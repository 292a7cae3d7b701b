#pragma once
// An import's measurements into the measurements table on the database's own
// fast path: one prepared statement stepped row by row on SQLite, COPY into a
// temporary table on PostgreSQL, then one INSERT … ON CONFLICT DO NOTHING.
// Qt SQL's binding costs more per value than the database itself, and a full
// archive is 131 070 rows. Values only ever travel as bound parameters or
// COPY data, never inside SQL text. Both run inside the caller's transaction.

#include "journal/ImportDigest.h"

#include <QtGlobal>

#include <functional>
#include <vector>

struct sqlite3;
typedef struct pg_conn PGconn;

struct MeasurementRow {
    qint64 moment;
    qint64 number;
    qint64 value;
    qint64 low;
    qint64 high;
    int generation;
    int materialNumber; // -1: none
    qint64 material;
    qint64 import;
};

// The number of rows that were new, each also taken by `added` as stored
// (its number given by the database; none: the rows are not read back, for
// the benchmark that weighs the history's share); a failure throws DatabaseFailure
// (JournalDialect.h, which hands each database's handle here). afterBatch
// (may be empty) hears the rows handed over so far every few thousand rows.
int InsertMeasurements(sqlite3* sqlite, const std::vector<MeasurementRow>& rows,
                       const std::function<void(int)>& afterBatch, ImportDigest* added);
int CopyMeasurements(PGconn* postgres, const std::vector<MeasurementRow>& rows,
                     const std::function<void(int)>& afterBatch, ImportDigest* added);

// Every measurement as stored, in the order of their numbers, to `take`: a
// million rows without Qt SQL's cost per value (the history's verification
// and its first entries of a journal brought forward).
void ReadStoredMeasurements(sqlite3* sqlite, const std::function<void(const StoredMeasurement&)>& take);
void ReadStoredMeasurements(PGconn* postgres, const std::function<void(const StoredMeasurement&)>& take);
