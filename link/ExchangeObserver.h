#pragma once
// What one exchange tells the window or program that started it: typed facts,
// never texts. While it runs, a Progress at every progress call; where the
// meter sent something that failed its check, a Notice; at the end exactly
// one Outcome. Every call comes on the UI thread through the worker's
// synchronous call, so the worker waits for each one: a box shown from a
// notice or an outcome holds the exchange as long as it is open.
// The observer belongs to its window: once it is destroyed, its exchange is
// detached and tells it nothing more.

#include "link/Records.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

// The operations (the values of OperationCode).
enum Operation : std::uint8_t {
    opReadArchive = 0,
    opReadMaterials = 1,
    opWriteMaterials = 2,
    opSetClock = 3,
    opReadScreen = 4,
};

// The steps of an operation's route (the values of WorkerStep).
enum Step : std::uint8_t {
    stConnect = 0,
    stVersion = 1,
    stIndex = 2,
    stRecords = 3,
    stMaterialsRead = 4,
    stMaterialsWrite = 5,
    stSetClock = 7,
    stScreen = 8,
    stFinish = 10,
    stIdle = 11,
    stScreenDone = 12,
};

// How the link stands at a progress call (the values of LinkStatus).
enum LinkState : std::uint8_t {
    lsOk = 0,
    lsNoLibrary = 1,
    lsNotFound = 2,
    lsTransferFailed = 3,
    lsNoData = 4,
    // The meter is on the bus but this user may not open it.
    lsNoAccess = 5,
    // The meter is on the bus but another program holds it.
    lsBusy = 6,
};

// The material table as the meter keeps it (the old generation's 960 bytes
// hold the new one's 884).
using MaterialTableBytes = std::array<std::uint8_t, MaterialRecordOld::kTableSize>;

struct Progress {
    Step step = stConnect;
    // 0..100.
    int percent = 0;
    LinkState link = lsOk;
};

enum class Notice {
    // A block or record whose marker or checksum is wrong; the exchange goes
    // on as each step says once the observer returns.
    ChecksumMismatch,
    // A materials read found a new-generation meter: its grid has another
    // shape, taken before the progress that follows.
    NewMaterialsLayout,
};

// ---- Outcomes --------------------------------------------------------------

// An archive read: Count records of 28 bytes each (Records holds fewer bytes
// when they could not be held), in the meter's order, the names read with
// them, and for each record whether the meter's answer did not hold it whole.
// Records the link lost (an old meter's request or answer that failed) are
// not among them: Unread counts them, so a read that lost some says so
// instead of passing for the whole archive.
struct ArchiveRead {
    std::vector<std::uint8_t> Records;
    std::uint32_t Count = 0;
    std::vector<bool> Missing;
    std::uint32_t Unread = 0;
    MaterialNameTable Names;
    bool NewGeneration = false;
    // The meter's answer to the version request, as text.
    QString MeterVersion;

    // The records the index block announced.
    std::uint32_t Announced() const { return Count + Unread; }

    // The records, or nullptr when they could not be held.
    const std::uint8_t* RecordBytes() const
    {
        return Records.size() >= std::size_t{Count} * ArchiveRecord::kSize ? Records.data() : nullptr;
    }
};

struct MaterialTableRead {
    MaterialTableBytes Table{};
    MaterialNameTable Names;
    bool NewGeneration = false;
};

// The display image; a read ended early (a chunk that failed its checksum, a
// failed answer) holds what arrived.
struct ScreenRead {
    bool NewGeneration = false;
    std::shared_ptr<const TScreenImageOld> Old;
    std::shared_ptr<const TScreenImageNew> New;
    bool EndedEarly = false;
};

struct ClockSet {};

struct MaterialsWritten {};

enum class ExchangeFailureKind {
    NoMeter,
    NoAccess,
    // Another program holds the meter.
    Busy,
    LinkError,
    // The user (or a program's timeout) cancelled while a block kept failing
    // its checksum.
    Checksum,
    Cancelled,
    // The archive's records could not be held; the program must end.
    NoMemory,
};

struct Failure {
    ExchangeFailureKind Kind = ExchangeFailureKind::LinkError;
    // The link at the last progress call: why a cancelled exchange had not
    // got on.
    LinkState LastLink = lsOk;
};

using Outcome = std::variant<ArchiveRead, MaterialTableRead, ScreenRead, ClockSet, MaterialsWritten, Failure>;

class ExchangeObserver : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void OnProgress(const Progress& progress) { (void)progress; }
    virtual void OnNotice(Notice notice) { (void)notice; }
    virtual void OnOutcome(const Outcome& outcome) { (void)outcome; }

    // A materials write asks, once the meter's generation is known, for the
    // table to send: the window builds it from its grid on top of the table
    // it last read.
    virtual void GiveMaterials(MaterialTableBytes& table, bool newGeneration)
    {
        (void)table;
        (void)newGeneration;
    }
};
