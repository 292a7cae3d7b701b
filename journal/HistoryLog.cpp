/*
 * Appends history entries as a hash chain, in which each entry's hash covers the previous entry's
 * hash and its own content. LastLink reads the last number, the last hash and the database's clock
 * in one query. AppendHistory then numbers and hashes the new entries in order and inserts them in
 * multi-row statements, sized by the dialect. StoredHistoryOf and StoredHistoryRow turn a row read
 * with kHistoryColumns back into an entry and recompute its hash from the stored bytes, so a
 * reader can check the chain. The subject helpers build and parse "measurement N" and "import N".
 */
#include "journal/HistoryLog.h"

#include "journal/JournalConnection.h"
#include "journal/Sha256.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

const QString kMeasurementPrefix = QStringLiteral("measurement ");
const QString kImportPrefix = QStringLiteral("import ");
// Must match the ten placeholders in InsertSql and the ten values Bind sets for each row.
constexpr int kColumns = 10;

struct Link {
    qint64 lastId = 0;
    // With no entry yet, the first entry chains from FirstPreviousHash.
    QByteArray previousHash = FirstPreviousHash();
    QDateTime now; // by the database's clock
};

// The last entry's number and hash (none before the first), and now.
Link LastLink(const JournalConnection& c)
{
    // Selecting the time together with the subselects always yields one row, even when the history
    // is empty; the two subselects are then NULL.
    QSqlQuery last = c.Exec(QStringLiteral("SELECT %1, (SELECT id FROM history ORDER BY id DESC LIMIT 1), "
                                           "(SELECT hash FROM history ORDER BY id DESC LIMIT 1)")
                                .arg(c.Dialect.Now()));
    Link link;
    if (!NextRow(last))
        throw DatabaseFailure{QStringLiteral("no time from the database")};
    link.now = QDateTime::fromSecsSinceEpoch(last.value(0).toLongLong(), Qt::UTC);
    // A NULL id means an empty history: lastId stays 0, so the first entry is numbered 1.
    if (!last.value(1).isNull()) {
        link.lastId = last.value(1).toLongLong();
        link.previousHash = last.value(2).toByteArray();
    }
    return link;
}

QString InsertSql(int rows)
{
    const QString one = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << one;
    return QStringLiteral("INSERT INTO history (id, made_at, who, kind, subject, before_state, after_state, why, "
                          "previous_hash, hash) VALUES ") +
           all.join(QStringLiteral(", "));
}

// An entry with its fields as stored, each made once for its hash and its row.
struct Written {
    HistoryEntry entry;
    QByteArray who, kind, subject, before, after, why;
};

void Bind(QSqlQuery& insert, int row, const Written& w)
{
    // Placeholders are numbered row by row, so row 2's id goes to position 20 and its hash to 29.
    int column = row * kColumns;
    for (const QVariant& value : {QVariant(w.entry.Id), QVariant(w.entry.At.toSecsSinceEpoch()), QVariant(w.who),
                                  QVariant(w.kind), QVariant(w.subject), QVariant(w.before), QVariant(w.after),
                                  QVariant(w.why), QVariant(w.entry.PreviousHash), QVariant(w.entry.Hash)})
        insert.bindValue(column++, value);
}

// Returns -1 unless the prefix is followed by a positive number: "measurement 12" gives 12, while
// "measurement 0" and "measurement x" both give -1.
qint64 NumberAfter(const QString& subject, const QString& prefix)
{
    if (!subject.startsWith(prefix))
        return -1;
    bool ok = false;
    const qint64 id = subject.mid(prefix.size()).toLongLong(&ok);
    return ok && id > 0 ? id : -1;
}

} // namespace

std::vector<HistoryEntry> AppendHistory(const JournalConnection& c, const std::vector<HistoryChange>& changes)
{
    std::vector<HistoryEntry> entries;
    // With no changes, neither the last link nor the clock is read.
    if (changes.empty())
        return entries;
    auto [lastId, previousHash, now] = LastLink(c);
    const QByteArray who = c.Who().toUtf8();
    std::vector<Written> written;
    written.reserve(changes.size());
    for (const HistoryChange& change : changes) {
        // The stored byte forms are made once, here, and used for both the hash and the bound row,
        // so the hash covers exactly the bytes that are written.
        Written w{{},
                  who,
                  change.Kind.toUtf8(),
                  change.Subject.toUtf8(),
                  HistoryJson(change.Before),
                  HistoryJson(change.After),
                  change.Why.toUtf8()};
        HistoryEntry& entry = w.entry;
        // The number is part of what is hashed, so it is chosen here, under
        // the writers' turn, not by the database after the hash is made.
        entry.Id = ++lastId;
        // Every entry of one call shares the same moment.
        entry.At = now;
        entry.Who = c.Who();
        entry.Kind = change.Kind;
        entry.Subject = change.Subject;
        entry.Before = change.Before;
        entry.After = change.After;
        entry.Why = change.Why;
        entry.PreviousHash = previousHash;
        Sha256 hash;
        hash.Add(previousHash);
        hash.Add(HistoryContent(entry.Id, now.toSecsSinceEpoch(), w.who, w.kind, w.subject, w.before, w.after, w.why));
        entry.Hash = hash.Result();
        // Each hash becomes the next entry's previous hash, so the entries are chained in the
        // order the changes were given.
        previousHash = entry.Hash;
        written.push_back(std::move(w));
    }
    // With 100 rows per statement and 250 changes, two full statements of 100 share one prepared
    // query, and the remaining 50 get a statement prepared just for them.
    const size_t batch = static_cast<size_t>(c.Dialect.RowsPerStatement());
    std::optional<QSqlQuery> full;
    for (size_t first = 0; first < written.size(); first += batch) {
        const int count = static_cast<int>(std::min(batch, written.size() - first));
        std::optional<QSqlQuery> last;
        if (count == static_cast<int>(batch) && !full)
            full = c.Prepare(InsertSql(count));
        // A short batch can only be the last one, so its query is prepared in the loop's scope and
        // dropped after it runs.
        QSqlQuery& insert = count == static_cast<int>(batch) ? *full : last.emplace(c.Prepare(InsertSql(count)));
        for (int row = 0; row < count; ++row)
            Bind(insert, row, written[first + static_cast<size_t>(row)]);
        c.Run(insert);
    }
    entries.reserve(written.size());
    // The entries are moved out only after every insert has run; if an insert throws, nothing is
    // returned.
    for (Written& w : written)
        entries.push_back(std::move(w.entry));
    return entries;
}

HistoryEntry AppendHistory(const JournalConnection& c, const HistoryChange& change)
{
    // One change in gives exactly one entry back, so front() always has an element.
    return AppendHistory(c, std::vector<HistoryChange>{change}).front();
}

QString MeasurementSubject(qint64 id)
{
    return kMeasurementPrefix + QString::number(id);
}

qint64 MeasurementOfSubject(const QString& subject)
{
    return NumberAfter(subject, kMeasurementPrefix);
}

QString ImportSubject(qint64 id)
{
    return kImportPrefix + QString::number(id);
}

qint64 ImportOfSubject(const QString& subject)
{
    return NumberAfter(subject, kImportPrefix);
}

const QString kHistoryColumns =
    QStringLiteral("id, made_at, who, kind, subject, before_state, after_state, why, previous_hash, hash");

StoredHistoryRow StoredHistoryOf(const QSqlQuery& query)
{
    StoredHistoryRow row;
    row.Id = query.value(0).toLongLong();
    // The moment stays in seconds, the form it was hashed in.
    row.At = query.value(1).toLongLong();
    QByteArray* fields[] = {&row.Who,   &row.Kind, &row.Subject,      &row.Before,
                            &row.After, &row.Why,  &row.PreviousHash, &row.Hash};
    int column = 2;
    // Columns 2 to 9 are read in the order kHistoryColumns lists them.
    for (QByteArray* field : fields)
        *field = query.value(column++).toByteArray();
    return row;
}

QByteArray StoredHistoryRow::HashOfContent() const
{
    Sha256 hash;
    // Repeats AppendHistory's hashing on the stored bytes, so a row unchanged since it was written
    // gives back its stored Hash.
    hash.Add(PreviousHash);
    hash.Add(HistoryContent(Id, At, Who, Kind, Subject, Before, After, Why));
    return hash.Result();
}

HistoryEntry StoredHistoryRow::Entry() const
{
    HistoryEntry entry;
    entry.Id = Id;
    // Reads the stored seconds as UTC, the same way LastLink reads the database's clock.
    entry.At = QDateTime::fromSecsSinceEpoch(At, Qt::UTC);
    entry.Who = QString::fromUtf8(Who);
    entry.Kind = QString::fromUtf8(Kind);
    entry.Subject = QString::fromUtf8(Subject);
    entry.Before = HistoryObject(Before);
    entry.After = HistoryObject(After);
    entry.Why = QString::fromUtf8(Why);
    entry.PreviousHash = PreviousHash;
    entry.Hash = Hash;
    return entry;
}
