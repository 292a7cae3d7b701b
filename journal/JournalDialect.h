#pragma once
// Everything that differs between the journal's two databases, SQLite and
// PostgreSQL, in one place: how each is opened and refused, the spellings of
// its columns, locks, byte searches and id lists, its fast path for an
// import's rows, and its error codes. The other rooms of the journal write
// their SQL once, in the words both databases share (INSERT … RETURNING,
// ON CONFLICT DO NOTHING, bound parameters), and ask here for the rest.
// Internal to journal/.

#include "journal/JournalLocation.h"
#include "journal/MeasurementRows.h"
#include "texts/Language.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class JournalConnection;

// What went wrong in the database, in its own words.
struct DatabaseFailure {
    QString cause;
    int code = 0; // SQLite's primary result code where known
};

class JournalDialect {
public:
    explicit JournalDialect(JournalKind kind) : postgres_(kind == JournalKind::Postgres) {}

    // Opening. The place is looked at before the driver opens it (an SQLite
    // file, its folder made where missing): true when it may only be read.
    QString Driver() const;
    bool CheckPlace(const JournalLocation& location) const;
    void Configure(QSqlDatabase& db, const JournalLocation& location, bool readOnly) const;
    QStringList SessionSettings() const; // at every open
    QStringList WriterSettings() const;  // where the journal may be written
    const TextPair& CannotOpen() const;
    // A refusal of the journal itself: of its file for SQLite (another file
    // would do: JournalFileUnusable), of the server's database for PostgreSQL.
    [[noreturn]] void Refuse(const QString& message) const;
    // What failed while the journal was opened, as the journal's error: a
    // server that cannot be reached is JournalUnreachable.
    [[noreturn]] void OpenFailed(const JournalConnection& c, const DatabaseFailure& failure) const;
    // What failed in a read or a change (JournalConnection::Failed).
    [[noreturn]] void Failed(const JournalConnection& c, const DatabaseFailure& failure, const TextPair& text) const;
    // The server's connection is gone (PostgreSQL): the journal cannot be
    // reached until it is opened again.
    bool ConnectionLost(const JournalConnection& c) const;

    // The schema's spellings: the journal's own numbers, bytes, the queries
    // that tell a journal (and a file of another program) from none.
    QString KeyColumn() const;
    QString Bytes() const;
    QString JournalTableCount() const;
    QString ForeignTableCount() const; // empty where other tables are no refusal
    QStringList NumberMeasurements() const;
    QString NumberAtIndexEnd() const;
    // Triggers that keep the history insert-only (and, on a server, its
    // entries' who and when the server's own).
    QStringList HistoryInsertOnly() const;
    // For the read-only view a laboratory's own tools read: bytes as text
    // (PostgreSQL's escape form where a text holds NUL, which no text may),
    // the meter's clock and UTC seconds as timestamps, texts of a group
    // joined by "; " in their order.
    QString TextOfBytes(const QString& column) const;
    QString Timestamp(const QString& seconds) const;
    QString JoinedTexts(const QString& text, const QString& order) const;
    // Who makes a change through this connection.
    QString Who(const JournalConnection& c) const;
    // When: UTC seconds by the server's clock (its transaction's start), or
    // by the PC's for an SQLite file.
    QString Now() const;
    // Whether this connection's role owns the measurements (and so may have
    // their statistics gathered).
    bool OwnsMeasurements(const JournalConnection& c) const;

    // Transactions: a change takes turns with every other writer; a
    // snapshot reads the whole journal as it stood at one moment, writers
    // going on beside it.
    void Begin(const JournalConnection& c) const;
    void BeginSnapshot(const JournalConnection& c) const;
    // A failed statement aborts PostgreSQL's transaction at once.
    bool FailureEndsTransaction() const { return postgres_; }
    // A server that went away mid-import is connected again at the next one.
    bool ReconnectsAfterFailure() const { return postgres_; }

    // An import's rows on the database's own fast path (MeasurementRows.h);
    // what the database does before and after the import's commit.
    int InsertMeasurements(const JournalConnection& c, const std::vector<MeasurementRow>& rows,
                           const std::function<void(int)>& afterBatch, ImportDigest* added) const;
    // Every measurement as stored, in the order of their numbers.
    void ReadStoredMeasurements(const JournalConnection& c,
                                const std::function<void(const StoredMeasurement&)>& take) const;
    void BeforeImportCommit(const JournalConnection& c, int added) const;
    // An SQLite file that fails SQLite's quick check takes no import:
    // JournalFileUnusable (PostgreSQL keeps its own pages whole).
    void CheckBeforeImport(const JournalConnection& c) const;
    void AfterImportCommit(const JournalConnection& c, int added) const;

    // The database's own check of the journal, whole (`journal check`): what
    // was checked, in the interface's language, and every problem found.
    QStringList IntegrityProblems(const JournalConnection& c, QString& checked) const;

    // The column is one of the ids, given as one parameter whatever their
    // number (IdsValue).
    QString IdsIn(const QString& column) const;
    QVariant IdsValue(const std::vector<qint64>& ids) const;
    // A part of a text kept as bytes, found byte for byte (one parameter).
    QString Holds(const QString& column) const;
    // SQLite's planner cannot weigh how many measurements a list of material
    // entries takes: they are counted first (PostgreSQL's statistics know),
    // and where many, the expression's column is kept from its indexes.
    bool CountsNamesFirst() const { return !postgres_; }
    QString WithoutIndex(const QString& expression) const;
    // Rows per statement where many rows are written at once (withdrawals,
    // their history entries).
    int RowsPerStatement() const;

private:
    bool postgres_;
};
