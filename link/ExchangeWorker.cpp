#include "link/ExchangeWorker.h"

#include "link/Checksums.h"
#include "link/Frames.h"
#include "link/LibUSB.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr int kConnectPauseMs = 300;
constexpr int kVersionPauseMs = 80;
constexpr int kRequestPauseMs = 50;
constexpr int kWritePauseMs = 300;
constexpr int kPiecePauseMs = 15;
constexpr int kRecordWritePauseMs = 25;
constexpr int kScreenChunkPauseMs = 25;
constexpr int kNoDataPauseMs = 300;
// A missing library is looked for again after this pause, not in a busy loop.
constexpr int kLibraryRetryPauseMs = 300;
// A step that failed on a transfer runs again after this pause: a meter that
// fails at once (pulled cable, stalled endpoint) must not spin the worker or
// flood the UI thread with progress calls.
constexpr int kTransferRetryPauseMs = 100;
constexpr int kChunkRetryPauseMs = 20;
// A clock set is a one-click command with no window to cancel it from: a
// meter that does not answer is given up after this many failed passes.
constexpr int kClockAttempts = 8;
// A write whose window has gone cannot be cancelled either: a meter that
// keeps refusing the same transfer this many times in a row ends it.
constexpr int kWriteAttempts = 20;

bool Failed(int result)
{
    return !TransferSucceeded(result);
}

} // namespace

// ---- The link -------------------------------------------------------------------

int BMTreadUSB::MeterLink::BulkWrite(const std::uint8_t* bytes, int count)
{
    return Note(LibUSB.BulkWrite(bytes, count));
}

int BMTreadUSB::MeterLink::BulkRead(std::uint8_t* buffer, int count)
{
    return Note(LibUSB.BulkRead(buffer, count));
}

bool BMTreadUSB::MeterLink::MeterGone() const
{
    return lastResult_.load() == -ENODEV;
}

int BMTreadUSB::MeterLink::Note(int result)
{
    lastResult_ = result;
    status_ = TransferSucceeded(result) ? lsOk : lsTransferFailed;
    return result;
}

// ---- BMTreadUSB --------------------------------------------------------------

BMTreadUSB::BMTreadUSB(Operation operation, std::shared_ptr<MeterPortMemory> port, bool createSuspended)
    : TThread(createSuspended), MaterialNames(port->MaterialNames()), port_(std::move(port))
{
    OperationCode = operation;
    WorkerStep = stConnect;
}

BMTreadUSB::~BMTreadUSB()
{
    // A worker detached before it ever ran is counted out here.
    if (!countedOut_.exchange(true))
        port_->EndExchange();
}

void BMTreadUSB::Attach(ExchangeObserver* observer)
{
    view_ = observer;
    // The operation belongs to the window that follows it: once that is gone,
    // nobody waits for the result.
    if (observer)
        connect(observer, &QObject::destroyed, this, &TThread::Detach);
}

// An observer is only ever called on the UI thread, where it is also destroyed.
void BMTreadUSB::OnObserver(const std::function<void(ExchangeObserver&)>& call)
{
    Synchronize([this, &call] {
        if (view_)
            call(*view_);
    });
}

void BMTreadUSB::TellNotice(Notice notice)
{
    OnObserver([notice](ExchangeObserver& observer) { observer.OnNotice(notice); });
}

void BMTreadUSB::TellOutcome(Outcome outcome)
{
    if (outcomeTold_)
        return;
    outcomeTold_ = true;
    if (Detached()) {
        if (unattended_)
            unattended_(outcome);
        return;
    }
    OnObserver([&outcome](ExchangeObserver& observer) { observer.OnOutcome(outcome); });
}

Failure BMTreadUSB::CancelFailure() const
{
    return Failure{checksumTrouble_ ? ExchangeFailureKind::Checksum : ExchangeFailureKind::Cancelled, CurrentLink()};
}

void BMTreadUSB::Execute()
{
    while (!Terminated()) {
        ShowProgress();
        if (Terminated())
            break;
        RunStep(WorkerStep);
        if (repeat_)
            AfterRepeatedPass();
    }
    // A worker that was stopped from outside leaves the meter closed and no
    // cancel behind for the next operation.
    LibUSB.CloseDevice();
    if (!countedOut_.exchange(true))
        port_->EndExchange();
}

void BMTreadUSB::RunStep(std::uint8_t step)
{
    switch (step) {
    case stConnect:
        StepConnect();
        break;
    case stVersion:
        StepVersion();
        break;
    case stIndex:
        StepIndex();
        break;
    case stRecords:
        StepRecords();
        break;
    case stMaterialsRead:
        StepMaterialsRead();
        break;
    case stMaterialsWrite:
        StepMaterialsWrite();
        break;
    case stSetClock:
        StepSetClock();
        break;
    case stScreen:
        StepScreen();
        break;
    case stFinish:
        StepFinish();
        break;
    case stScreenDone:
        SetPriority(TThreadPriority::tpIdle);
        break;
    default:
        break;
    }
}

void BMTreadUSB::Repeat(int pauseMs)
{
    repeat_ = true;
    repeatPauseMs_ = pauseMs;
}

// Retries are never without a way out: the progress window's cancel ends a
// step that keeps failing, closing a window detaches its worker, and the clock
// set, which has no window, gives up after a few passes.
void BMTreadUSB::AfterRepeatedPass()
{
    repeat_ = false;
    if (CancelRequested) {
        WorkerStep = stFinish;
        return;
    }
    if (OperationCode == opSetClock && ++failedPasses_ >= kClockAttempts) {
        TellOutcome(Failure{ExchangeFailureKind::LinkError, CurrentLink()});
        WorkerStep = stFinish;
        return;
    }
    if (repeatPauseMs_ > 0 && !Terminated())
        port_->Pause(repeatPauseMs_);
}

// The meter left the bus in the middle of the route: its handle is dead, so
// the route starts again from the search, which shows "Check Connection"
// until the meter is back (the clock set reports it and ends).
void BMTreadUSB::LoseMeter()
{
    LibUSB.CloseDevice();
    LinkStatus = lsNotFound;
    WorkerStep = stConnect;
}

// A failed transfer of a step that repeats: the same step again, or the
// search when the meter has gone.
void BMTreadUSB::RepeatOrSearch(int pauseMs)
{
    if (meterLink_.MeterGone())
        return LoseMeter();
    Repeat(pauseMs);
}

bool BMTreadUSB::MustRunToItsEnd()
{
    std::lock_guard lock(writeMutex_);
    return writeUnderway_;
}

// Once the first byte of a write has gone to the meter, closing the window
// must not stop it: the meter would keep a mix of old and new records. A
// write whose window closed before then sends nothing.
bool BMTreadUSB::BeginWrite()
{
    std::lock_guard lock(writeMutex_);
    if (Terminated())
        return false;
    writeUnderway_ = true;
    return true;
}

bool BMTreadUSB::KeepTrying() const
{
    return !Terminated() && !CancelRequested;
}

void BMTreadUSB::EndWorker()
{
    SetPriority(TThreadPriority::tpIdle);
    Terminate();
}

// ---- Common steps -------------------------------------------------------------

void BMTreadUSB::StepConnect()
{
    SetPriority(TThreadPriority::tpIdle);
    if (CancelRequested) {
        WorkerStep = stFinish;
        return;
    }
    if (LibUSB.Load() != 0) {
        LinkStatus = lsNoLibrary;
        Repeat(kLibraryRetryPauseMs);
        return;
    }
    LinkStatus = lsOk;
    port_->Pause(kConnectPauseMs);
    const int found = LibUSB.FindDevice();
    if (found == fdBusy) {
        // Another program holds the meter: waiting here would hold this
        // window until that program lets go, which the user has to arrange.
        LinkStatus = lsBusy;
        TellOutcome(Failure{ExchangeFailureKind::Busy, lsBusy});
        WorkerStep = stFinish;
        return;
    }
    if (found != fdOpen) {
        const bool noAccess = found == fdNoAccess;
        LinkStatus = noAccess ? lsNoAccess : lsNotFound;
        if (OperationCode == opSetClock) {
            TellOutcome(
                Failure{noAccess ? ExchangeFailureKind::NoAccess : ExchangeFailureKind::NoMeter, CurrentLink()});
            WorkerStep = stFinish;
            return;
        }
        // The next pass searches again after the connect pause.
        Repeat(0);
        return;
    }
    LinkStatus = lsOk;
    port_->Pause(kConnectPauseMs);
    WorkerStep = stVersion;
}

void BMTreadUSB::StepVersion()
{
    SetPriority(TThreadPriority::tpNormal);
    if (Failed(SendRequest(meterLink_, cmdReadVersion)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    port_->Pause(kVersionPauseMs);
    std::uint8_t answer[kVersionMax] = {};
    const int size = ReadLengthPrefixed(meterLink_, answer, kVersionMax);
    if (Failed(size))
        return RepeatOrSearch(kTransferRetryPauseMs);
    versionText_ = DecodeVersionText(answer, size);
    NewGeneration = GenerationOf(versionText_);
    port_->SetNewGeneration(NewGeneration);
    if (CancelRequested) {
        WorkerStep = stFinish;
        return;
    }
    switch (OperationCode) {
    case opWriteMaterials:
        WorkerStep = stMaterialsWrite;
        break;
    case opSetClock:
        WorkerStep = stSetClock;
        break;
    case opReadScreen:
        WorkerStep = stScreen;
        ScreenChunkBuffer.fill(0);
        ScreenChunkCounter = 0;
        if (!ScreenImageOld) {
            ScreenImageOld = std::make_shared<TScreenImageOld>();
            ScreenImageNew = std::make_shared<TScreenImageNew>();
        }
        break;
    default:
        WorkerStep = stMaterialsRead;
        break;
    }
    progress_ = 2;
    ShowProgress();
}

void BMTreadUSB::StepFinish()
{
    LibUSB.CloseDevice();
    if (CancelRequested) {
        TellOutcome(CancelFailure());
        EndWorker();
        return;
    }
    if (OperationCode == opReadArchive)
        HandOverArchive();
    else if (OperationCode == opReadMaterials)
        TellOutcome(MaterialTableRead{MaterialsTable, MaterialNames, NewGeneration != 0});
    EndWorker();
}

// The records go to the outcome without a copy: the ones that came close up
// in place, in the meter's order, and the ones the link lost are counted.
void BMTreadUSB::HandOverArchive()
{
    ArchiveRead read;
    read.Records = std::move(records_);
    const std::uint32_t announced = RecordCount;
    unread_.resize(announced, true);
    missing_.resize(announced, false);
    std::uint32_t kept = 0;
    for (std::uint32_t j = 0; j < announced; ++j) {
        if (unread_[j])
            continue;
        if (kept != j)
            std::memmove(read.Records.data() + std::size_t{kept} * ArchiveRecord::kSize,
                         read.Records.data() + std::size_t{j} * ArchiveRecord::kSize, ArchiveRecord::kSize);
        read.Missing.push_back(missing_[j]);
        ++kept;
    }
    read.Count = kept;
    read.Unread = announced - kept;
    read.Names = MaterialNames;
    read.NewGeneration = NewGeneration != 0;
    read.MeterVersion = versionText_;
    TellOutcome(std::move(read));
}

// ---- Progress -----------------------------------------------------------------

void BMTreadUSB::ShowProgress()
{
    progress_ = std::min(progress_, 100);
    const Progress progress{CurrentStep(), progress_, CurrentLink()};
    OnObserver([progress](ExchangeObserver& observer) { observer.OnProgress(progress); });
    // The "no data" text stays readable for a moment; the pause is the
    // worker's, so the windows keep working meanwhile.
    if (progress.link == lsNoData)
        port_->Pause(kNoDataPauseMs);
}

// ---- Materials ------------------------------------------------------------------

void BMTreadUSB::StepMaterialsRead()
{
    SetPriority(TThreadPriority::tpIdle);
    if (Failed(SendRequest(meterLink_, cmdReadMaterials)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    port_->Pause(kRequestPauseMs);
    const bool newGeneration = NewGeneration != 0;
    if (Failed(ReadLengthPrefixed(meterLink_, MaterialsTable.data(), MaterialTableSize(newGeneration))))
        return RepeatOrSearch(kTransferRetryPauseMs);
    const bool readingMaterials = OperationCode == opReadMaterials;
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        if (MaterialRecordIsValid(MaterialsTable.data(), k, newGeneration)) {
            if (readingMaterials) {
                progress_ = k * 100 / 20;
                ShowProgress();
            }
        } else {
            TellNotice(Notice::ChecksumMismatch);
            LinkStatus = lsTransferFailed;
        }
    }
    TakeMaterialNames(MaterialsTable.data(), newGeneration, MaterialNames);
    port_->SetMaterialNames(MaterialNames);
    if (newGeneration && readingMaterials)
        TellNotice(Notice::NewMaterialsLayout);
    if (readingMaterials) {
        progress_ = 100;
        WorkerStep = stFinish;
    } else {
        progress_ = 3;
        WorkerStep = stIndex;
    }
    ShowProgress();
}

void BMTreadUSB::StepMaterialsWrite()
{
    SetPriority(TThreadPriority::tpIdle);
    const bool newGeneration = NewGeneration != 0;
    OnObserver(
        [this, newGeneration](ExchangeObserver& observer) { observer.GiveMaterials(MaterialsTable, newGeneration); });
    progress_ = 25;
    ShowProgress();
    port_->Pause(kWritePauseMs);
    // A window closed before the write began sends nothing: the table may
    // not have been taken from its grid.
    if (!writeUnderway_ && !BeginWrite())
        return;
    if (newGeneration)
        return EndWrite(WriteNewTable());
    if (Failed(SendRequest(meterLink_, cmdWriteMaterials)))
        return RepeatWrite();
    port_->Pause(kWritePauseMs);
    if (Failed(SendLength(meterLink_, MaterialRecordOld::kTableSize)))
        return RepeatWrite();
    EndWrite(SendOldTable());
}

// The old table goes whole: a failed request or length sends the request
// again, as long as the meter is there and takes some transfers.
void BMTreadUSB::RepeatWrite()
{
    if (meterLink_.MeterGone() || ++failedPasses_ >= kWriteAttempts)
        return EndWrite(false);
    Repeat(kTransferRetryPauseMs);
}

bool BMTreadUSB::SendOldTable()
{
    const int total = MaterialRecordOld::kTableSize;
    int remaining = total;
    int failuresInARow = 0;
    while (remaining > 0) {
        const int piece = NextPieceSize(remaining);
        if (Failed(SendBytes(meterLink_, MaterialsTable.data() + (total - remaining), piece))) {
            if (meterLink_.MeterGone() || ++failuresInARow >= kWriteAttempts)
                return false;
            port_->Pause(kTransferRetryPauseMs);
            continue;
        }
        failuresInARow = 0;
        remaining -= piece;
        progress_ = (total - remaining) * 25 / total + 25;
        ShowProgress();
        port_->Pause(kPiecePauseMs);
    }
    return true;
}

// Record by record; a record the meter did not take is passed over, and the
// end says so. Once the meter has gone the rest cannot be written.
bool BMTreadUSB::WriteNewTable()
{
    bool allWritten = true;
    for (int k = 0; k < MaterialRecordNew::kCount; ++k) {
        const bool written =
            !Failed(SendIndexedRequest(meterLink_, cmdWriteMaterials, static_cast<std::uint16_t>(k))) &&
            !Failed(SendLength(meterLink_, MaterialRecordNew::kSize)) &&
            !Failed(
                SendBytes(meterLink_, MaterialsTable.data() + MaterialRecordNew::kSize * k, MaterialRecordNew::kSize));
        if (!written) {
            allWritten = false;
            if (meterLink_.MeterGone())
                break;
            continue;
        }
        progress_ = (100 * k + 100) / 20;
        port_->Pause(kRecordWritePauseMs);
        ShowProgress();
        if (CancelRequested)
            break;
    }
    return allWritten;
}

// A record the meter did not take must not end in "Ready". When the window
// has gone meanwhile, a failure still reaches the user, in a box.
void BMTreadUSB::EndWrite(bool allWritten)
{
    if (allWritten)
        TellOutcome(MaterialsWritten{});
    else
        TellOutcome(Failure{ExchangeFailureKind::LinkError, CurrentLink()});
    LibUSB.CloseDevice();
    EndWorker();
}

// ---- Archive ----------------------------------------------------------------------

void BMTreadUSB::StepIndex()
{
    if (Failed(SendRequest(meterLink_, cmdReadIndex)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    port_->Pause(kRequestPauseMs);
    const bool newGeneration = NewGeneration != 0;
    // A short answer must not pass on the marker of an earlier block.
    IndexBlockBuffer.fill(0);
    if (!newGeneration) {
        if (Failed(ReadLengthPrefixed(meterLink_, IndexBlockBuffer.data(), IndexBlock::kSizeOld)))
            return RepeatOrSearch(kTransferRetryPauseMs);
        if (!IndexBlock::IsValid(IndexBlockBuffer.data(), false)) {
            checksumTrouble_ = true;
            TellNotice(Notice::ChecksumMismatch);
            return Repeat(kTransferRetryPauseMs);
        }
    } else {
        if (Failed(ReadChunked(meterLink_, IndexBlockBuffer.data(), IndexBlock::kSizeNew, ChunkRetries())))
            return RepeatOrSearch(0);
        if (!IndexBlock::IsValid(IndexBlockBuffer.data(), true)) {
            checksumTrouble_ = true;
            TellNotice(Notice::ChecksumMismatch);
            LinkStatus = lsTransferFailed;
            return Repeat(kTransferRetryPauseMs);
        }
    }
    checksumTrouble_ = false;
    if (CancelRequested) {
        WorkerStep = stFinish;
        return;
    }
    RecordCount = IndexBlock::RecordCount(IndexBlockBuffer.data(), newGeneration);
    if (RecordCount == 0)
        LinkStatus = lsNoData;
    WorkerStep = stRecords;
    progress_ = 4;
    ShowProgress();
}

// A failed read inside a chunked answer is issued again at the chunk pace,
// showing "Link Error" meanwhile, until the user cancels or the meter has
// left the bus.
ChunkRetry BMTreadUSB::ChunkRetries()
{
    return ChunkRetry{0, kChunkRetryPauseMs,
                      [this] {
                          if (meterLink_.MeterGone() || !KeepTrying())
                              return false;
                          ShowProgress();
                          return true;
                      },
                      [port = port_](int ms) { port->Pause(ms); }};
}

bool BMTreadUSB::PrepareRecords(std::uint32_t count)
{
    try {
        // Zeroed, and every record counts as unread until an answer has
        // brought it: a failed transfer never shows what the memory held
        // before, nor passes for a record.
        records_.assign(std::max<std::size_t>(1, std::size_t{count} * ArchiveRecord::kSize), 0);
        missing_.assign(count, false);
        unread_.assign(count, true);
    } catch (const std::bad_alloc&) {
        TellOutcome(Failure{ExchangeFailureKind::NoMemory, CurrentLink()});
        EndWorker();
        return false;
    }
    nextRecord_ = 0;
    return true;
}

// The meter left the bus during the records (a loose cable): it is looked
// for at the connect pace, "Check Connection" showing, and once it is back
// the read goes on from the record where it stopped.
bool BMTreadUSB::MeterIsBack()
{
    LibUSB.CloseDevice();
    port_->Pause(kConnectPauseMs);
    const int found = LibUSB.FindDevice();
    if (found != fdOpen) {
        LinkStatus = found == fdNoAccess ? lsNoAccess : found == fdBusy ? lsBusy : lsNotFound;
        return false;
    }
    LinkStatus = lsOk;
    port_->Pause(kConnectPauseMs);
    return true;
}

// One record; false when the loop must stop here (the new generation's
// failed request, a gone meter, or the user's cancel).
bool BMTreadUSB::ReadRecord(std::uint32_t j, bool newGeneration)
{
    std::uint8_t* record = records_.data() + std::size_t{j} * ArchiveRecord::kSize;
    const std::uint32_t count = RecordCount;
    if (!newGeneration) {
        if (Failed(SendRecordRequest(meterLink_, j, false))) {
            LinkStatus = lsTransferFailed;
            return !meterLink_.MeterGone();
        }
        port_->Pause(kRequestPauseMs);
        const int size = ReadLengthPrefixed(meterLink_, record, ArchiveRecord::kSize);
        if (Failed(size))
            return !meterLink_.MeterGone();
        unread_[j] = false;
        missing_[j] = size < ArchiveRecord::kSize;
        progress_ = static_cast<int>((95 * std::uint64_t{j} + 95) / count + 5);
    } else {
        if (Failed(SendRecordRequest(meterLink_, j, true))) {
            LinkStatus = lsTransferFailed;
            return false;
        }
        if (Failed(ReadChunked(meterLink_, record, ArchiveRecord::kSize, ChunkRetries())))
            return false;
        unread_[j] = false;
        progress_ = static_cast<int>((80 * std::uint64_t{j} + 80) / count + 20);
    }
    ShowProgress();
    return !CancelRequested;
}

void BMTreadUSB::StepRecords()
{
    const bool newGeneration = NewGeneration != 0;
    if (meterLost_) {
        if (!MeterIsBack())
            return Repeat(0);
        meterLost_ = false;
    } else if (!PrepareRecords(RecordCount)) {
        return;
    }
    // Cancel is looked at before every record, so it also ends a run of
    // failing transfers, which skip the progress call.
    for (; nextRecord_ < RecordCount && !Terminated() && !CancelRequested; ++nextRecord_) {
        if (ReadRecord(nextRecord_, newGeneration))
            continue;
        if (meterLink_.MeterGone() && !CancelRequested) {
            meterLost_ = true;
            LinkStatus = lsTransferFailed;
            return Repeat(0);
        }
        break;
    }
    WorkerStep = stFinish;
}

// ---- Clock ----------------------------------------------------------------------

void BMTreadUSB::StepSetClock()
{
    // Taken before the request and its pause, and afresh on every attempt.
    const auto payload = ClockRecord(port_->Now());
    if (Failed(SendRequest(meterLink_, cmdSetClock)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    port_->Pause(kWritePauseMs);
    if (Failed(SendBytes(meterLink_, payload.data(), static_cast<int>(payload.size()))))
        return RepeatOrSearch(kTransferRetryPauseMs);
    LinkStatus = lsOk;
    ShowProgress();
    TellOutcome(ClockSet{});
    LibUSB.CloseDevice();
    EndWorker();
}

// ---- Screen -----------------------------------------------------------------------

void BMTreadUSB::StepScreen()
{
    if (NewGeneration)
        StepScreenNew();
    else
        StepScreenOld();
}

void BMTreadUSB::StepScreenOld()
{
    std::uint8_t* buffer = ScreenImageOld->Bytes.data();
    if (Failed(SendRequest(meterLink_, cmdReadScreen)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    const int lengthRead = meterLink_.BulkRead(buffer, 4);
    if (Failed(lengthRead) || lengthRead < 4)
        return RepeatOrSearch(kTransferRetryPauseMs);
    const std::uint32_t length = ReadU32(buffer);
    progress_ = 80;
    ShowProgress();
    const int wanted = static_cast<int>(std::min<std::uint32_t>(length, TScreenImageOld::kSize));
    if (Failed(meterLink_.BulkRead(buffer, wanted)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    LibUSB.CloseDevice();
    EndScreenRead(false);
}

void BMTreadUSB::StepScreenNew()
{
    bool endedEarly = false;
    while (ScreenChunkCounter < TScreenImageNew::kChunkCount && !Terminated()) {
        const std::uint32_t c = ScreenChunkCounter;
        if (Failed(SendIndexedRequest(meterLink_, cmdReadScreen, static_cast<std::uint16_t>(c)))) {
            if (meterLink_.MeterGone())
                return LoseMeter();
            LinkStatus = lsTransferFailed;
            if (!KeepTrying())
                break;
            port_->Pause(kTransferRetryPauseMs);
            continue;
        }
        if (Failed(ReadFixed(meterLink_, ScreenChunkBuffer.data(), TScreenImageNew::kChunkSize))) {
            LinkStatus = lsTransferFailed;
            endedEarly = true;
            break;
        }
        bool badChunk = false;
        if (Crc32WordsMatches(ScreenChunkBuffer.data(), TScreenImageNew::kRowBytes)) {
            std::memcpy(ScreenImageNew->Row(static_cast<int>(c)), ScreenChunkBuffer.data(), TScreenImageNew::kRowBytes);
        } else {
            TellNotice(Notice::ChecksumMismatch);
            LinkStatus = lsTransferFailed;
            badChunk = true;
        }
        progress_ = std::max(2, static_cast<int>((100 * c + 100) / TScreenImageNew::kChunkCount));
        port_->Pause(kScreenChunkPauseMs);
        ShowProgress();
        ScreenChunkCounter = c + 1;
        if (CancelRequested || badChunk) {
            endedEarly = endedEarly || badChunk;
            break;
        }
    }
    EndScreenRead(endedEarly);
}

// The gauge reaches 100, then the image goes to the outcome.
void BMTreadUSB::EndScreenRead(bool endedEarly)
{
    WorkerStep = stScreenDone;
    progress_ = 100;
    LibUSB.CloseDevice();
    ShowProgress();
    TellOutcome(ScreenRead{NewGeneration != 0, ScreenImageOld, ScreenImageNew, endedEarly});
    EndWorker();
}
