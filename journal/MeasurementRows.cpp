/*
 * Writes an import's measurement rows into the measurements table and reads every stored row back,
 * with one path for SQLite and one for PostgreSQL. On SQLite, one prepared INSERT with ON CONFLICT
 * DO NOTHING is bound and stepped once per row. On PostgreSQL, the rows are streamed by COPY into
 * a temporary table that is dropped at commit, then moved across by one INSERT … SELECT with the
 * same conflict rule, optionally RETURNING the stored rows in binary. Both writers call afterBatch
 * as rows are handed over, and feed only newly added rows to the digest in ascending id order. The
 * readers stream rows ordered by id to a callback, and every failure throws DatabaseFailure.
 */
#include "journal/MeasurementRows.h"

#include "journal/JournalDialect.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Rows between progress calls; on PostgreSQL also the size of each COPY chunk. For 12 000 rows,
// afterBatch hears 5000, 10000 and then 12000.
constexpr int kRowsPerBatch = 5000;

// Shared by the SQLite INSERT, the temporary table's COPY and the INSERT … SELECT, so its order
// must match the bind positions 1–9 and AppendRow's field order.
const char* const kColumns = "moment, record_number, value_key, range_low, range_high, generation, material_number, "
                             "material_id, import_id";
// Conflict target: a row whose five identity columns already exist is skipped and not counted. ON
// CONFLICT with a target needs a unique index or constraint over exactly these columns.
const char* const kIdentity = "(moment, record_number, value_key, range_low, range_high)";
// A row as stored, in StoredMeasurement's order.
const char* const kStored = "id, moment, record_number, value_key, range_low, range_high, generation, "
                            "coalesce(material_number, -1), import_id";
// The same, every column a BIGINT, as a server returns it in binary.
const char* const kStoredWide = "id, moment, record_number, value_key, range_low, range_high, "
                                "CAST(generation AS BIGINT), CAST(coalesce(material_number, -1) AS BIGINT), import_id";

// Prefers the result's own error text and falls back to the connection's when there is no result
// or its text is empty; trimming drops the trailing newline of libpq messages.
QString PostgresCause(PGconn* connection, const PGresult* result = nullptr)
{
    const char* message = result ? PQresultErrorMessage(result) : nullptr;
    if (!message || !*message)
        message = PQerrorMessage(connection);
    return QString::fromUtf8(message).trimmed();
}

// Lets Result call PQclear on every exit path, including during exception unwinding.
struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Takes ownership of raw even when it fails, so the result is freed after its message has been
// read into the exception. A null result, as from a lost connection, also throws.
Result Expect(PGconn* connection, PGresult* raw, ExecStatusType wanted)
{
    Result result(raw);
    if (!result || PQresultStatus(result.get()) != wanted)
        throw DatabaseFailure{PostgresCause(connection, result.get())};
    return result;
}

// Writes one row in COPY text format: tab-separated, newline-terminated, with \N for NULL. The six
// fixed fields need at most about 120 characters, so the 256-byte buffer never truncates and
// length is exact.
void AppendRow(QByteArray& data, const MeasurementRow& row)
{
    char line[256];
    const int length =
        std::snprintf(line, sizeof line, "%lld\t%lld\t%lld\t%lld\t%lld\t%d\t", static_cast<long long>(row.moment),
                      static_cast<long long>(row.number), static_cast<long long>(row.value),
                      static_cast<long long>(row.low), static_cast<long long>(row.high), row.generation);
    data.append(line, length);
    if (row.materialNumber < 0)
        data.append("\\N\t");
    else
        data.append(QByteArray::number(row.materialNumber)).append('\t');
    data.append(QByteArray::number(row.material)).append('\t').append(QByteArray::number(row.import)).append('\n');
}

} // namespace

// Each row is bound, stepped and reset on the one statement; sqlite3_finalize runs when statement
// goes out of scope, also on a throw.
int InsertMeasurements(sqlite3* handle, const std::vector<MeasurementRow>& rows,
                       const std::function<void(int)>& afterBatch, ImportDigest* digest)
{
    const QByteArray sql = QByteArray("INSERT INTO measurements (") + kColumns +
                           ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT " + kIdentity + " DO NOTHING";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw DatabaseFailure{QString::fromUtf8(sqlite3_errmsg(handle))};
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    int added = 0;
    int done = 0;
    for (const MeasurementRow& row : rows) {
        // Bind positions 1–6 follow kColumns; generation is widened to 64 bits.
        const qint64 values[] = {row.moment, row.number, row.value, row.low, row.high, row.generation};
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_int64(raw, i + 1, values[i]);
        if (row.materialNumber < 0)
            sqlite3_bind_null(raw, 7);
        else
            sqlite3_bind_int64(raw, 7, row.materialNumber);
        sqlite3_bind_int64(raw, 8, row.material);
        sqlite3_bind_int64(raw, 9, row.import);
        if (sqlite3_step(raw) != SQLITE_DONE)
            throw DatabaseFailure{QString::fromUtf8(sqlite3_errmsg(handle))};
        // DO NOTHING leaves the change count at 0 for a conflicting row, so only new rows are
        // counted and handed to the digest.
        if (sqlite3_changes(handle) > 0) {
            ++added;
            // Rows are stepped in the order of their identity, one writer at a
            // time: their numbers come in ascending order.
            if (digest)
                digest->Add({sqlite3_last_insert_rowid(handle), row.moment, row.number, row.value, row.low, row.high,
                             row.generation, row.materialNumber < 0 ? -1 : row.materialNumber, row.import});
        }
        // Makes the statement steppable again; all nine parameters are rebound on the next row.
        sqlite3_reset(raw);
        if (++done % kRowsPerBatch == 0 && afterBatch)
            afterBatch(done);
    }
    // Reports the remainder once. With no rows, done is 0, so there is no call; with exactly 5000
    // rows, only the call inside the loop happens.
    if (afterBatch && done % kRowsPerBatch != 0)
        afterBatch(done);
    return added;
}

int CopyMeasurements(PGconn* connection, const std::vector<MeasurementRow>& rows,
                     const std::function<void(int)>& afterBatch, ImportDigest* digest)
{
    // ON COMMIT DROP ties the table's life to the surrounding transaction, so the next import in a
    // new transaction can create it again.
    Expect(connection,
           PQexec(connection,
                  "CREATE TEMPORARY TABLE tlm_incoming (moment BIGINT, record_number BIGINT, value_key BIGINT, "
                  "range_low BIGINT, range_high BIGINT, generation SMALLINT, material_number SMALLINT, "
                  "material_id BIGINT, import_id BIGINT) ON COMMIT DROP"),
           PGRES_COMMAND_OK);
    // From here the connection is in COPY IN state and accepts only copy data and PQputCopyEnd
    // until the COPY is ended.
    Expect(connection, PQexec(connection, (QByteArray("COPY tlm_incoming (") + kColumns + ") FROM STDIN").constData()),
           PGRES_COPY_IN);
    QByteArray data;
    int done = 0;
    // Sends the buffered chunk, empties it and reports the rows handed over so far. PQputCopyData
    // returns 1 on success.
    auto send = [&] {
        if (PQputCopyData(connection, data.constData(), static_cast<int>(data.size())) != 1)
            throw DatabaseFailure{PostgresCause(connection)};
        data.clear();
        if (afterBatch)
            afterBatch(done);
    };
    try {
        for (const MeasurementRow& row : rows) {
            AppendRow(data, row);
            if (++done % kRowsPerBatch == 0)
                send();
        }
        if (!data.isEmpty())
            send();
    } catch (const DatabaseFailure&) {
        // Ending with an error text makes the server abort the COPY. Draining every pending result
        // returns the connection to a state that accepts commands before rethrowing.
        PQputCopyEnd(connection, "import abandoned");
        while (PGresult* rest = PQgetResult(connection))
            PQclear(rest);
        throw;
    }
    if (PQputCopyEnd(connection, nullptr) != 1)
        throw DatabaseFailure{PostgresCause(connection)};
    // The COPY's outcome arrives as the next result. Its cause is captured before the result is
    // freed, and the queue is drained before any new command is sent.
    Result copied(PQgetResult(connection));
    const bool ok = copied && PQresultStatus(copied.get()) == PGRES_COMMAND_OK;
    const QString cause = ok ? QString() : PostgresCause(connection, copied.get());
    copied.reset();
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
    if (!ok)
        throw DatabaseFailure{cause};
    // The rows added come back as the server stored them, numbered by it
    // (an identity's numbers, in no promised order).
    const QByteArray insert = QByteArray("INSERT INTO measurements (") + kColumns + ") SELECT " + kColumns +
                              " FROM tlm_incoming ON CONFLICT " + kIdentity + " DO NOTHING";
    // PQcmdTuples gives the affected row count as text, e.g. "42" for an INSERT that added 42
    // rows.
    if (!digest) {
        const Result inserted = Expect(connection, PQexec(connection, insert.constData()), PGRES_COMMAND_OK);
        return std::atoi(PQcmdTuples(inserted.get()));
    }
    // In binary: 8 bytes a value, neither printed by the server nor parsed here.
    const Result inserted = Expect(connection,
                                   PQexecParams(connection, (insert + " RETURNING " + kStoredWide).constData(), 0,
                                                nullptr, nullptr, nullptr, nullptr, 1),
                                   PGRES_TUPLES_OK);
    const int count = PQntuples(inserted.get());
    // Checks the shape once before reading: nine columns with an 8-byte first field, because
    // qFromBigEndian below reads exactly 8 bytes per value.
    if (count > 0 && (PQnfields(inserted.get()) != 9 || PQgetlength(inserted.get(), 0, 0) != 8))
        throw DatabaseFailure{QStringLiteral("unexpected rows from the server")};
    std::vector<StoredMeasurement> stored(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        qint64 fields[9];
        for (int column = 0; column < 9; ++column)
            fields[column] = qFromBigEndian<qint64>(PQgetvalue(inserted.get(), row, column));
        stored[static_cast<size_t>(row)] = {fields[0], fields[1], fields[2], fields[3], fields[4],
                                            fields[5], fields[6], fields[7], fields[8]};
    }
    // RETURNING promises no order, so rows are sorted by id to give the digest the same ascending
    // order as the SQLite path.
    std::sort(stored.begin(), stored.end(),
              [](const StoredMeasurement& a, const StoredMeasurement& b) { return a.Id < b.Id; });
    for (const StoredMeasurement& row : stored)
        digest->Add(row);
    // Conflicting rows return nothing, so the returned row count is the number added.
    return count;
}

void ReadStoredMeasurements(sqlite3* handle, const std::function<void(const StoredMeasurement&)>& take)
{
    // kStored turns a NULL material_number into -1, and its column order matches
    // StoredMeasurement's fields.
    const QByteArray sql = QByteArray("SELECT ") + kStored + " FROM measurements ORDER BY id";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw DatabaseFailure{QString::fromUtf8(sqlite3_errmsg(handle))};
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    int step;
    while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
        take({sqlite3_column_int64(raw, 0), sqlite3_column_int64(raw, 1), sqlite3_column_int64(raw, 2),
              sqlite3_column_int64(raw, 3), sqlite3_column_int64(raw, 4), sqlite3_column_int64(raw, 5),
              sqlite3_column_int64(raw, 6), sqlite3_column_int64(raw, 7), sqlite3_column_int64(raw, 8)});
    }
    // The loop stops on any status other than SQLITE_ROW, and anything but SQLITE_DONE is an
    // error.
    if (step != SQLITE_DONE)
        throw DatabaseFailure{QString::fromUtf8(sqlite3_errmsg(handle))};
}

void ReadStoredMeasurements(PGconn* connection, const std::function<void(const StoredMeasurement&)>& take)
{
    // COPY TO STDOUT in text format yields one tab-separated line per row in id order.
    const QByteArray copy = QByteArray("COPY (SELECT ") + kStored + " FROM measurements ORDER BY id) TO STDOUT";
    Expect(connection, PQexec(connection, copy.constData()), PGRES_COPY_OUT);
    char* line = nullptr;
    int length;
    // With async 0 this blocks until data is available. It returns a line length greater than 0,
    // -1 when the COPY is finished, and -2 on error; each line buffer must be freed with
    // PQfreemem.
    while ((length = PQgetCopyData(connection, &line, 0)) > 0) {
        const std::unique_ptr<char, void (*)(void*)> owned(line, PQfreemem);
        qint64 fields[9] = {};
        const char* at = line;
        // strtoll stops at the tab, and one separator is skipped. Once the terminator is reached,
        // at stays there, so any further fields parse as 0.
        for (qint64& field : fields) {
            char* end = nullptr;
            field = std::strtoll(at, &end, 10);
            at = *end ? end + 1 : end;
        }
        take({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7], fields[8]});
    }
    // On -2 the cause is read from the connection first; otherwise the final result carries the
    // COPY's status. Either way the queue is drained before throwing.
    const bool failed = length == -2;
    const QString cause = failed ? PostgresCause(connection) : QString();
    Result done(PQgetResult(connection));
    const bool ok = !failed && done && PQresultStatus(done.get()) == PGRES_COMMAND_OK;
    const QString why = ok ? QString() : (failed ? cause : PostgresCause(connection, done.get()));
    done.reset();
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
    if (!ok)
        throw DatabaseFailure{why};
}
