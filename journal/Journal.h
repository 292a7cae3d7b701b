#pragma once
// The journal: every measurement once, across reads, files, meters and PCs.
// A measurement is known by its record number, its moment to the second, its
// value in ten-thousandths and its range in hundredths; never by the
// material's name, which depends on the interface language, so a Russian and
// an English save of one archive bring the same measurements. Both names are
// kept where an import knows them; each measurement keeps where it came from
// (read at, the meter's version text, the file) and when it entered.
//
// An SQLite file (WAL) or a PostgreSQL database; every import is one
// transaction, so the journal holds all of it or none. Values only ever reach
// the database as bound parameters.

#include "journal/JournalLocation.h"
#include "platform/Exceptions.h"
#include "tables/Archive.h"
#include "tables/Measurement.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// The message, in the current interface language, names the journal (file or
// server) and the cause.
class JournalError : public Exception {
public:
    using Exception::Exception;
};

// The journal's own file cannot be used as a journal (no SQLite database, a
// damaged one, one of a newer schema or another program's, not a regular
// file, or read-only when something is to be added): a journal in another
// file would do. The file is left as it was.
class JournalFileUnusable : public JournalError {
public:
    using JournalError::JournalError;
};

// The journal's server cannot be reached, or went away: nothing was read or
// written.
class JournalUnreachable : public JournalError {
public:
    using JournalError::JournalError;
};

// Where an import's measurements came from: the archive's own provenance.
using JournalProvenance = ArchiveProvenance;

struct ImportCount {
    int Added = 0;
    int Known = 0;   // already in the journal, or repeated within the import
    int LeftOut = 0; // no record number, value or moment to know them by
};

struct JournalEntry;
class JournalConnection;

// The columns a list can be ordered by. Ties are broken by the journal's own
// number, so every order is total and a page follows the last one exactly.
enum class JournalColumn { Moment, Number, Material, Value, Range, Notes };

struct JournalOrder {
    JournalColumn Column = JournalColumn::Moment; // Moment: then record number
    bool Descending = false;
};

// Every condition is optional; the material matches either language's name
// exactly, byte for byte, or with MaterialPart a part of either name in
// either case (`%` and `_` are themselves); the text is a part of either name or the notes,
// byte for byte (`%` and `_` are themselves). Withdrawn measurements are
// left out unless asked for.
struct JournalFilter {
    std::optional<QString> Material;
    bool MaterialPart = false;
    QDate From; // from this day on (by the meter's clock)
    QDate To;   // up to this day, included
    std::optional<double> Min;
    std::optional<double> Max;
    std::optional<QString> Sample; // the members of the sample of this name
    std::optional<QString> Text;   // empty: no condition
    std::vector<qint64> Ids;       // when not empty, only these measurements
    bool Withdrawn = false;        // withdrawn measurements too (JournalEntry::Withdrawal says which)
    JournalOrder Order;
    int Limit = -1;       // rows at most; -1 all
    long long Offset = 0; // with a Limit: rows of the order left out first
    // The rows of the order after this one (a list's next page, as fast deep
    // down as at the top); Offset is not used with it.
    std::shared_ptr<const JournalEntry> After;
};

// Why, when and by whom a measurement was withdrawn.
struct JournalWithdrawal {
    QString Reason;
    QDateTime At; // UTC
    QString Who;
};

struct JournalEntry {
    qint64 Id = -1;    // the journal's own number of the measurement
    Measurement Taken; // Material: the name in the current language, else the other
    JournalProvenance Source;
    QDateTime EnteredAt;
    QString Notes;
    qint64 MaterialId = -1;                      // the journal's entry of the material's names
    std::optional<JournalWithdrawal> Withdrawal; // withdrawn (listed only when the filter asks)
};

struct JournalFigures {
    QString MaterialRu; // empty for the whole of the filter
    QString MaterialEn;
    long long Count = 0;
    double Mean = kNoJournalFigure;
    double StandardDeviation = kNoJournalFigure; // sample (n - 1), from two on
    double VariationPercent = kNoJournalFigure;  // not when the mean is 0
    double Minimum = kNoJournalFigure;
    double Maximum = kNoJournalFigure;
    QDateTime First; // by the meter's clock, no zone
    QDateTime Last;
    static constexpr double kNoJournalFigure = std::numeric_limits<double>::quiet_NaN();
};

struct JournalStatistics {
    std::vector<JournalFigures> Materials;
    JournalFigures Overall;
};

// A test sample, or a check run of a meter on a reference material.
enum class SampleKind { Test = 0, Check = 1 };

// A named group of measurements of one specimen; a measurement may belong to
// several. The name is the sample's key, compared byte for byte. The fields
// are what its report says of the item; the days tested come from its
// measurements.
struct JournalSample {
    QString Name;
    QString Material;
    QString SampleId; // the laboratory's own code of the specimen
    QString Operator;
    QDate Received;
    QString Notes;
    SampleKind Kind = SampleKind::Test;
    QString Customer;
    std::optional<double> Density;  // kg/m³
    std::optional<double> Moisture; // %, as given (else from the masses)
    std::optional<double> MassWet;  // g, before drying
    std::optional<double> MassDry;  // g, after drying
    QString Conditioning;
    std::optional<double> AmbientTemperature; // °C during the test
    std::optional<double> AmbientHumidity;    // % during the test
    QString Method;
    QString Deviations;      // from the method
    qint64 ReferenceId = -1; // a check's reference material
    qint64 MeterId = -1;     // a check's meter of the register
    qint64 Id = -1;          // the journal's own number of the sample
};

struct JournalSampleFigures {
    JournalSample Sample;
    JournalFigures Figures; // the same figures as Statistics' Overall
};

inline constexpr int kJournalSchemaVersion = 5;

class Journal {
public:
    // Opens (creating an SQLite file and its folder where missing) and brings
    // an older journal's schema forward; a newer one, a file that is no
    // SQLite database or a server that cannot be reached throws, touching
    // nothing.
    explicit Journal(const JournalLocation& location);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const JournalLocation& Location() const { return location_; }
    bool ReadOnly() const;

    // All of it or nothing; throws JournalError and leaves the journal as it
    // was. A connection lost before is opened again first.
    ImportCount Import(const Measurements& measurements, const JournalProvenance& source);
    // An addition sent again from the queue of additions a server missed
    // (JournalQueue.h): where the journal already holds an import of the
    // same provenance (read at to the second, the meter's version text, the
    // file) and knows every one of its measurements, an earlier sending
    // committed it and only its removal from the queue was lost, so nothing
    // is written (no second import, no second history entry). Otherwise as
    // Import.
    ImportCount ImportAgain(const Measurements& measurements, const JournalProvenance& source);

    // In the filter's order.
    std::vector<JournalEntry> List(const JournalFilter& filter) const;
    JournalStatistics Statistics(const JournalFilter& filter) const;
    long long Count() const;
    long long Count(const JournalFilter& filter) const; // its Limit not counted
    // The largest number a measurement has; 0 for none.
    qint64 LargestId() const;

    // A new sample of the measurements the filter finds (its Limit too) or
    // of the given ids (ids the journal does not know are left out); the
    // number of its members. A name already taken throws JournalError.
    int AddSample(const JournalSample& sample, const JournalFilter& members);
    int AddSample(const JournalSample& sample, const std::vector<qint64>& ids);
    // Every sample by name, with its figures; one, if the name is known.
    std::vector<JournalSampleFigures> Samples() const;
    std::optional<JournalSampleFigures> SampleNamed(const QString& name) const;
    // Nothing is ever deleted: a withdrawn measurement leaves lists, counts,
    // figures and new samples, kept with its reason, and may be put back at
    // any time. Each, a history entry per measurement with the reason as
    // its why; an empty reason throws JournalError. The ids the journal
    // does not know, or that are withdrawn (put back) already, are left
    // out; the number withdrawn (put back).
    int Withdraw(const std::vector<qint64>& ids, const QString& reason);
    int PutBack(const std::vector<qint64>& ids, const QString& reason);
    // Empty notes are none; the old and new notes go into the history.
    void SetNotes(qint64 id, const QString& notes);

    // For tests: called inside an import's transaction after each batch
    // with the number of measurements written so far.
    std::function<void(int)> AfterBatch;

private:
    // The connection (JournalConnection.h, shared by the files that
    // implement the journal, each of one job), opened again where a server
    // went away before.
    JournalConnection& Open() const;
    // The journal's rooms beside this class (the laboratory, the history, the
    // reports) reach the same connection.
    friend JournalConnection& ConnectionOf(const Journal& journal);

    JournalLocation location_;
    mutable std::unique_ptr<JournalConnection> connection_;
};

// Qt SQL's own warnings on standard error ("Unable to free statement",
// "QSqlQuery::exec: database not open") dropped for the rest of the process:
// when a server goes away they come before, and in place of, the journal's
// own message, which says it once in the user's language. Other messages go
// on to the handler before. Called once by each program's main.
void QuietDatabaseDriverWarnings();

// "N новых, M уже в журнале" / "N new, M already in the journal".
QString ImportCountText(const ImportCount& count);

// The journal as the program is told to find it (command line, TLM_JOURNAL,
// settings, default), opened.
std::unique_ptr<Journal> OpenChosenJournal(const QString& commandLine, const QString& settings = {});
