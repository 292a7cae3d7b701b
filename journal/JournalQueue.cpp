/*
 * Keeps, in a local SQLite file, additions of measurements that could not reach their journal, and
 * sends them on later. AddToJournal tries the journal and first forwards what is already waiting
 * for it. When the journal turns out unreachable, it stores this addition through
 * JournalQueue::Add and throws JournalAdditionQueued. SendWaiting walks the queued journals and
 * forwards each one's additions oldest first, removing each addition only after its import
 * returns. JournalQueue opens or creates the file, refuses files that are not a queue, and goes
 * through Database, which throws JournalQueueError naming the file on any SQLite failure. A queue
 * opened on a missing file without create has no database: reads return empty and Add throws.
 */
#include "journal/JournalQueue.h"

#include "journal/JournalChanges.h"
#include "journal/JournalTexts.h"
#include "journal/JournalValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Marks the file as tlm's queue (PRAGMA application_id), so another
// program's database at its name is refused, not changed.
constexpr int kQueueApplicationId = 0x746c6d51; // "tlmQ"

// Two programs of one user (the window and tlm-cli) take turns.
constexpr int kBusyWaitMs = 60000;

// `additions` holds one row per addition with its journal text and the count of measurements kept,
// which Waiting sums. `queued_measurements` holds the rows, keyed by addition and position so they
// come back in their original order.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS additions (id INTEGER PRIMARY KEY AUTOINCREMENT, journal BLOB NOT NULL, "
    "read_at INTEGER, meter_version BLOB NOT NULL, file BLOB NOT NULL, queued_at INTEGER NOT NULL, "
    "measurements INTEGER NOT NULL)",
    // Values and ranges as the doubles they were, so the journal's keys come
    // out as they would have from the addition itself.
    "CREATE TABLE IF NOT EXISTS queued_measurements (addition_id INTEGER NOT NULL, position INTEGER NOT NULL, "
    "record_number INTEGER NOT NULL, material_index INTEGER NOT NULL, material BLOB NOT NULL, "
    "material_ru BLOB NOT NULL, material_en BLOB NOT NULL, range_low REAL, range_high REAL, value REAL NOT NULL, "
    "day INTEGER NOT NULL, time_ms INTEGER NOT NULL, generation INTEGER NOT NULL, "
    "PRIMARY KEY (addition_id, position)) WITHOUT ROWID",
};

QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

// A NULL or zero-length blob gives a null QString; other bytes are read as UTF-8.
QString TextOf(sqlite3_stmt* statement, int column)
{
    const void* bytes = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    return bytes ? QString::fromUtf8(static_cast<const char*>(bytes), size) : QString();
}

// Reverses Bind(double): a NULL written for a non-finite value comes back as Measurement::kNone.
double RealOrNone(sqlite3_stmt* statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_NULL ? Measurement::kNone
                                                                 : sqlite3_column_double(statement, column);
}

} // namespace

// The file's connection and its statements; every failure is the queue's
// error, naming the file.
struct JournalQueue::Database {
    sqlite3* handle = nullptr;
    QString path;

    ~Database() { sqlite3_close_v2(handle); }

    // The reason comes from sqlite3_errmsg, so this must run straight after the failing call on
    // the same handle.
    [[noreturn]] void Fail() const
    {
        throw JournalQueueError(Tr(JournalTexts::QueueFailed)
                                    .arg(QDir::toNativeSeparators(path), QString::fromUtf8(sqlite3_errmsg(handle))));
    }

    void Exec(const char* sql) const
    {
        if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail();
    }

    // A statement, finalised when it goes.
    class Statement {
    public:
        Statement(const Database& db, const char* sql) : db_(db)
        {
            if (sqlite3_prepare_v2(db.handle, sql, -1, &statement_, nullptr) != SQLITE_OK)
                db.Fail();
        }
        ~Statement() { sqlite3_finalize(statement_); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        void Bind(int index, qint64 value) { Check(sqlite3_bind_int64(statement_, index, value)); }
        void Bind(int index, double value)
        {
            // Non-finite values are stored as NULL, which RealOrNone reads back as kNone.
            Check(std::isfinite(value) ? sqlite3_bind_double(statement_, index, value)
                                       : sqlite3_bind_null(statement_, index));
        }
        void Bind(int index, const QByteArray& bytes)
        {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass
            // temporaries from Utf8 that are gone before Step.
            Check(sqlite3_bind_blob(statement_, index, bytes.constData(), static_cast<int>(bytes.size()),
                                    SQLITE_TRANSIENT));
        }
        void BindNull(int index) { Check(sqlite3_bind_null(statement_, index)); }
        // True while a row comes.
        bool Step()
        {
            const int result = sqlite3_step(statement_);
            if (result == SQLITE_ROW)
                return true;
            if (result != SQLITE_DONE)
                db_.Fail();
            return false;
        }
        // Makes the prepared statement ready for the next row's bindings, so Add prepares its
        // insert once for all rows.
        void Again()
        {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
        }
        sqlite3_stmt* operator*() const { return statement_; }

    private:
        void Check(int result) const
        {
            if (result != SQLITE_OK)
                db_.Fail();
        }
        const Database& db_;
        sqlite3_stmt* statement_ = nullptr;
    };

    // The first column of the first row, or 0 when there is no row.
    qint64 Single(const char* sql) const
    {
        Statement statement(*this, sql);
        return statement.Step() ? sqlite3_column_int64(*statement, 0) : 0;
    }

    // All of it or none: a kill mid-way leaves the queue as it was before.
    template <typename Steps>
    void Transaction(Steps steps) const
    {
        // IMMEDIATE takes the write lock at the start, so the other program's lock is waited out
        // here (up to kBusyWaitMs) rather than failing mid-way.
        Exec("BEGIN IMMEDIATE");
        try {
            steps();
            Exec("COMMIT");
        } catch (...) {
            // Errors from ROLLBACK are ignored, so the exception that caused it is the one passed
            // on.
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

QString JournalQueue::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tlm/queue.sqlite");
}

namespace {

// The file made empty, its owner's alone (it names the laboratory's server
// and user, as the settings do); SQLite makes it a database. A file that is
// there already, made by another program at the same moment, is taken.
void MakeQueueFile(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!MakePrivateFolder(folder))
        throw JournalQueueError(Tr(JournalTexts::CannotCreateFolder).arg(QDir::toNativeSeparators(folder)));
    // O_EXCL with mode 0600 creates only a new file readable and writable by its owner. EEXIST is
    // accepted, and O_NOFOLLOW refuses a symbolic link at the file's name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0 && errno != EEXIST)
        throw JournalQueueError(Tr(JournalTexts::QueueFailed)
                                    .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
    if (fd >= 0)
        ::close(fd);
}

} // namespace

JournalQueue::JournalQueue(const QString& path, bool create) : path_(path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // Without create, a missing file leaves db_ null and nothing is made on disk.
        if (!create)
            return;
        MakeQueueFile(path);
    } else if (!info.isFile()) {
        throw JournalQueueError(Tr(JournalTexts::QueueNotAFile).arg(QDir::toNativeSeparators(path)));
    }
    auto db = std::make_unique<Database>();
    db->path = path;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db->handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        db->Fail();
    // Makes locked calls retry for up to kBusyWaitMs instead of failing at once while the other
    // program writes.
    sqlite3_busy_timeout(db->handle, kBusyWaitMs);
    // Every change reaches the disk before it is said to be done.
    db->Exec("PRAGMA synchronous = FULL");
    const qint64 id = db->Single("PRAGMA application_id");
    const qint64 tables = db->Single("SELECT count(*) FROM sqlite_master");
    // Accepts this queue's id, or an empty file (id 0 and no tables). A file with another id, or
    // with id 0 and tables already in it, is refused.
    if (id != kQueueApplicationId && (id != 0 || tables != 0))
        throw JournalQueueError(Tr(JournalTexts::NotAQueue).arg(QDir::toNativeSeparators(path)));
    if (id == 0) {
        // Schema and id are set together, so a file is never left with tables but no id. CREATE IF
        // NOT EXISTS lets a second program do the same at once without failing.
        db->Transaction([&] {
            for (const char* statement : kSchema)
                db->Exec(statement);
            db->Exec(QStringLiteral("PRAGMA application_id = %1").arg(kQueueApplicationId).toUtf8().constData());
        });
    }
    // db_ is taken only after every check passes; a throw before this lets the unique_ptr close
    // the handle.
    db_ = db.release();
}

JournalQueue::~JournalQueue()
{
    delete db_;
}

long long JournalQueue::Add(const QString& journal, const Measurements& measurements, const JournalProvenance& source)
{
    // A queue without a file cannot take an addition. The error names the path with an empty
    // reason.
    if (!db_)
        throw JournalQueueError(Tr(JournalTexts::QueueFailed).arg(QDir::toNativeSeparators(path_), QString()));
    long long kept = 0;
    for (const Measurement& m : measurements)
        kept += JournalCanKeep(m);
    // An addition with nothing kept is not stored, and 0 is returned.
    if (kept == 0)
        return 0;
    db_->Transaction([&] {
        Database::Statement addition(*db_, "INSERT INTO additions (journal, read_at, meter_version, file, queued_at, "
                                           "measurements) VALUES (?, ?, ?, ?, ?, ?)");
        addition.Bind(1, Utf8(journal));
        if (source.ReadAt.isValid())
            addition.Bind(2, static_cast<qint64>(source.ReadAt.toMSecsSinceEpoch()));
        else
            addition.BindNull(2);
        addition.Bind(3, Utf8(source.MeterVersion));
        addition.Bind(4, Utf8(source.File));
        // queued_at is in seconds, while read_at is in milliseconds.
        addition.Bind(5, static_cast<qint64>(QDateTime::currentSecsSinceEpoch()));
        addition.Bind(6, static_cast<qint64>(kept));
        addition.Step();
        // The id just given to the head row links the measurement rows to it.
        const qint64 id = sqlite3_last_insert_rowid(db_->handle);
        Database::Statement row(*db_,
                                "INSERT INTO queued_measurements (addition_id, position, record_number, "
                                "material_index, material, material_ru, material_en, range_low, range_high, "
                                "value, day, time_ms, generation) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        qint64 position = 0;
        for (const Measurement& m : measurements) {
            // Only measurements JournalCanKeep accepts are stored, so positions run 0, 1, 2… over
            // the kept ones and match the count in `measurements`.
            if (!JournalCanKeep(m))
                continue;
            row.Bind(1, id);
            row.Bind(2, position++);
            row.Bind(3, static_cast<qint64>(m.RecordNumber));
            row.Bind(4, static_cast<qint64>(m.MaterialIndex));
            row.Bind(5, Utf8(m.Material));
            row.Bind(6, Utf8(m.MaterialRu));
            row.Bind(7, Utf8(m.MaterialEn));
            row.Bind(8, m.RangeLow);
            row.Bind(9, m.RangeHigh);
            row.Bind(10, m.Value);
            // The date is stored as a Julian day and the time as milliseconds since midnight;
            // Addition reverses both.
            row.Bind(11, static_cast<qint64>(m.Date.toJulianDay()));
            row.Bind(12, static_cast<qint64>(m.Time.msecsSinceStartOfDay()));
            row.Bind(13, static_cast<qint64>(m.Source));
            row.Step();
            row.Again();
        }
    });
    return kept;
}

long long JournalQueue::Waiting(const std::optional<QString>& journal) const
{
    if (!db_)
        return 0;
    // coalesce turns the NULL sum of no rows into 0.
    Database::Statement sum(*db_, journal ? "SELECT coalesce(sum(measurements), 0) FROM additions WHERE journal = ?"
                                          : "SELECT coalesce(sum(measurements), 0) FROM additions");
    if (journal)
        sum.Bind(1, Utf8(*journal));
    return sum.Step() ? sqlite3_column_int64(*sum, 0) : 0;
}

std::vector<QString> JournalQueue::Journals() const
{
    std::vector<QString> journals;
    if (!db_)
        return journals;
    // Journals come in the order of their oldest waiting addition.
    Database::Statement list(*db_, "SELECT journal FROM additions GROUP BY journal ORDER BY min(id)");
    while (list.Step())
        journals.push_back(TextOf(*list, 0));
    return journals;
}

std::vector<qint64> JournalQueue::AdditionsFor(const QString& journal) const
{
    std::vector<qint64> ids;
    if (!db_)
        return ids;
    Database::Statement list(*db_, "SELECT id FROM additions WHERE journal = ? ORDER BY id");
    list.Bind(1, Utf8(journal));
    while (list.Step())
        ids.push_back(sqlite3_column_int64(*list, 0));
    return ids;
}

std::optional<QueuedAddition> JournalQueue::Addition(qint64 id) const
{
    if (!db_)
        return std::nullopt;
    Database::Statement head(*db_, "SELECT journal, read_at, meter_version, file FROM additions WHERE id = ?");
    head.Bind(1, id);
    // An id that is no longer there gives nullopt.
    if (!head.Step())
        return std::nullopt;
    QueuedAddition addition;
    addition.Id = id;
    addition.Journal = TextOf(*head, 0);
    if (sqlite3_column_type(*head, 1) != SQLITE_NULL)
        addition.Source.ReadAt = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(*head, 1));
    addition.Source.MeterVersion = TextOf(*head, 2);
    addition.Source.File = TextOf(*head, 3);
    Database::Statement rows(*db_, "SELECT record_number, material_index, material, material_ru, material_en, "
                                   "range_low, range_high, value, day, time_ms, generation FROM queued_measurements "
                                   "WHERE addition_id = ? ORDER BY position");
    rows.Bind(1, id);
    while (rows.Step()) {
        Measurement m;
        m.RecordNumber = sqlite3_column_int64(*rows, 0);
        m.MaterialIndex = sqlite3_column_int(*rows, 1);
        m.Material = TextOf(*rows, 2);
        m.MaterialRu = TextOf(*rows, 3);
        m.MaterialEn = TextOf(*rows, 4);
        m.RangeLow = RealOrNone(*rows, 5);
        m.RangeHigh = RealOrNone(*rows, 6);
        m.Value = sqlite3_column_double(*rows, 7);
        m.Date = QDate::fromJulianDay(sqlite3_column_int64(*rows, 8));
        m.Time = QTime::fromMSecsSinceStartOfDay(sqlite3_column_int(*rows, 9));
        m.Source = static_cast<Generation>(sqlite3_column_int(*rows, 10));
        addition.Taken.push_back(std::move(m));
    }
    return addition;
}

void JournalQueue::Remove(qint64 id)
{
    if (!db_)
        return;
    // Rows and head are removed in one transaction, so an addition is never left half-removed.
    db_->Transaction([&] {
        for (const char* sql :
             {"DELETE FROM queued_measurements WHERE addition_id = ?", "DELETE FROM additions WHERE id = ?"}) {
            Database::Statement remove(*db_, sql);
            remove.Bind(1, id);
            remove.Step();
        }
    });
}

long long WaitingMeasurements(const std::optional<QString>& journal)
{
    try {
        // Opens the queue at its default place without creating it; any JournalError counts as
        // nothing waiting.
        return JournalQueue().Waiting(journal);
    } catch (const JournalError&) {
        return 0;
    }
}

QString QueuedJournalText(const JournalLocation& location)
{
    // The text additions are filed under, with the password removed. AddToJournal and SendWaiting
    // compare journals by this same text.
    return WithoutPassword(location.Kind == JournalKind::Postgres ? location.Uri : location.Path);
}

QString WaitingText(long long measurements)
{
    return Counted(JournalTexts::Waiting, measurements);
}

QString UnreachableText(const QString& journal, long long waiting)
{
    const QString cause = Tr(JournalTexts::Unreachable).arg(journal);
    // The waiting count is added on a second line only when something waits.
    return waiting > 0 ? cause + QLatin1Char('\n') + Counted(JournalTexts::WaitingInQueue, waiting) : cause;
}

namespace {

// The additions waiting for the journal, oldest first, each removed once
// the journal's transaction that took it has committed. A journal that
// stops answering or refuses throws, the rest staying queued.
void SendTo(Journal& journal, const QString& text, JournalQueue& queue, SendOutcome& outcome)
{
    for (const qint64 id : queue.AdditionsFor(text)) {
        const std::optional<QueuedAddition> addition = queue.Addition(id);
        if (!addition)
            continue; // another program sent it meanwhile
        const ImportCount count = journal.ImportAgain(addition->Taken, addition->Source);
        // Removed only after ImportAgain returns; an exception from it leaves this addition and
        // the later ones queued.
        queue.Remove(id);
        outcome.Count.Added += count.Added;
        outcome.Count.Known += count.Known;
        outcome.Count.LeftOut += count.LeftOut;
        ++outcome.Additions;
        // Each journal's place is listed once, however many additions reached it.
        const QString place = JournalChanges::PlaceOf(journal.Location());
        if (std::find(outcome.Journals.begin(), outcome.Journals.end(), place) == outcome.Journals.end())
            outcome.Journals.push_back(place);
    }
}

JournalLocation LocationOf(const QString& text)
{
    JournalLocation location;
    QString error;
    if (!ParseJournalLocation(text, location, error))
        throw JournalError(error);
    return location;
}

} // namespace

SendOutcome SendWaiting(const std::optional<QString>& journal, const QString& queuePath)
{
    SendOutcome outcome;
    // A missing file means nothing waits, and no file is made.
    if (!QFileInfo::exists(queuePath))
        return outcome;
    JournalQueue queue(queuePath);
    for (const QString& text : queue.Journals()) {
        if (journal && *journal != text)
            continue;
        try {
            const JournalLocation location = LocationOf(text);
            try {
                Journal target(location);
                SendTo(target, text, queue, outcome);
            } catch (const JournalUnreachable&) {
                outcome.Unreachable = true;
                outcome.Problems << UnreachableText(location.Describe(), queue.Waiting(text));
            }
        } catch (const JournalQueueError&) {
            throw;
        } catch (const JournalError& error) {
            outcome.Problems << error.Message();
        }
    }
    outcome.Waiting = queue.Waiting();
    return outcome;
}

ImportCount AddToJournal(const QString& text, const Measurements& measurements, const JournalProvenance& source,
                         const std::function<void(Journal&)>& opened, SendOutcome* sent, const QString& queuePath)
{
    const JournalLocation location = LocationOf(text);
    const QString queued = QueuedJournalText(location);
    try {
        Journal journal(location);
        if (opened)
            opened(journal);
        // What already waits for this journal goes first, so older additions reach it before this
        // one.
        if (QFileInfo::exists(queuePath)) {
            JournalQueue queue(queuePath);
            SendOutcome before;
            try {
                SendTo(journal, queued, queue, before);
            } catch (const JournalUnreachable&) {
                throw;
            } catch (const JournalQueueError&) {
                throw;
            } catch (const JournalError& error) {
                // The waiting additions stay; this one is the journal's to refuse or take.
                before.Problems << error.Message();
            }
            before.Waiting = queue.Waiting();
            if (sent)
                *sent = before;
        }
        // The new addition is imported after the waiting ones.
        return journal.Import(measurements, source);
    } catch (const JournalAdditionQueued&) {
        // Passed on unchanged.
        throw;
    } catch (const JournalUnreachable&) {
        // Creates the file if needed, so this addition is always kept.
        JournalQueue queue(queuePath, true);
        queue.Add(queued, measurements, source);
        const long long waiting = queue.Waiting(queued);
        // The message gives this journal's waiting count; the exception also carries the total
        // across all journals.
        throw JournalAdditionQueued(UnreachableText(location.Describe(), waiting), queue.Waiting());
    }
}
