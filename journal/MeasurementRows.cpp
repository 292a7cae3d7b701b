#include "journal/MeasurementRows.h"

#include "journal/JournalDialect.h"

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRowsPerBatch = 5000;

const char* const kColumns = "moment, record_number, value_key, range_low, range_high, generation, material_number, "
                             "material_id, import_id";
const char* const kIdentity = "(moment, record_number, value_key, range_low, range_high)";

QString PostgresCause(PGconn* connection, const PGresult* result = nullptr)
{
    const char* message = result ? PQresultErrorMessage(result) : nullptr;
    if (!message || !*message)
        message = PQerrorMessage(connection);
    return QString::fromUtf8(message).trimmed();
}

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

Result Expect(PGconn* connection, PGresult* raw, ExecStatusType wanted)
{
    Result result(raw);
    if (!result || PQresultStatus(result.get()) != wanted)
        throw DatabaseFailure{PostgresCause(connection, result.get())};
    return result;
}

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

int InsertMeasurements(sqlite3* handle, const std::vector<MeasurementRow>& rows,
                       const std::function<void(int)>& afterBatch)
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
        added += sqlite3_changes(handle);
        sqlite3_reset(raw);
        if (++done % kRowsPerBatch == 0 && afterBatch)
            afterBatch(done);
    }
    if (afterBatch && done % kRowsPerBatch != 0)
        afterBatch(done);
    return added;
}

int CopyMeasurements(PGconn* connection, const std::vector<MeasurementRow>& rows,
                     const std::function<void(int)>& afterBatch)
{
    Expect(connection,
           PQexec(connection,
                  "CREATE TEMPORARY TABLE tlm_incoming (moment BIGINT, record_number BIGINT, value_key BIGINT, "
                  "range_low BIGINT, range_high BIGINT, generation SMALLINT, material_number SMALLINT, "
                  "material_id BIGINT, import_id BIGINT) ON COMMIT DROP"),
           PGRES_COMMAND_OK);
    Expect(connection, PQexec(connection, (QByteArray("COPY tlm_incoming (") + kColumns + ") FROM STDIN").constData()),
           PGRES_COPY_IN);
    QByteArray data;
    int done = 0;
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
        PQputCopyEnd(connection, "import abandoned");
        while (PGresult* rest = PQgetResult(connection))
            PQclear(rest);
        throw;
    }
    if (PQputCopyEnd(connection, nullptr) != 1)
        throw DatabaseFailure{PostgresCause(connection)};
    Result copied(PQgetResult(connection));
    const bool ok = copied && PQresultStatus(copied.get()) == PGRES_COMMAND_OK;
    const QString cause = ok ? QString() : PostgresCause(connection, copied.get());
    copied.reset();
    while (PGresult* rest = PQgetResult(connection))
        PQclear(rest);
    if (!ok)
        throw DatabaseFailure{cause};
    const QByteArray insert = QByteArray("INSERT INTO measurements (") + kColumns + ") SELECT " + kColumns +
                              " FROM tlm_incoming ON CONFLICT " + kIdentity + " DO NOTHING";
    const Result inserted = Expect(connection, PQexec(connection, insert.constData()), PGRES_COMMAND_OK);
    return QByteArray(PQcmdTuples(inserted.get())).toInt();
}
