#include "link/ExchangeWorker.h"

#include "link/Checksums.h"
#include "link/ExchangeState.h"
#include "link/Frames.h"
#include "link/LibUSB.h"
#include "platform/Wait.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace WorkerTexts {
const TextPair Connection{QStringLiteral("Подключение"), QStringLiteral("Connection")};
const TextPair VersionRead{QStringLiteral("Чтение версии"), QStringLiteral("Version Read")};
const TextPair ParametersRead{QStringLiteral("Чтение параметров"), QStringLiteral("Parameters Read")};
const TextPair DataRead{QStringLiteral("Чтение данных"), QStringLiteral("Data Read")};
const TextPair DataArchive{QStringLiteral("Чтение архива"), QStringLiteral("Data Archive")};
const TextPair MaterialsRead{QStringLiteral("Чтение Материалов"), QStringLiteral("Materials Read")};
const TextPair MaterialsWrite{QStringLiteral("Запись Материалов"), QStringLiteral("Materials Write")};
const TextPair Ready{QStringLiteral("Готово"), QStringLiteral("Ready")};
const TextPair CheckConnection{QStringLiteral("Проверьте подключение"), QStringLiteral("Check Connection")};
const TextPair LinkError{QStringLiteral("Ошибка связи"), QStringLiteral("Link Error")};
const TextPair NoData{QStringLiteral("Данных нет"), QStringLiteral("No Data")};
const TextPair CrcError{QStringLiteral("Ошибка контрольной суммы"), QStringLiteral("CRC16 Error")};
const TextPair TimeSet{QStringLiteral("Время установлено успешно"), QStringLiteral("Time is successful")};
// Short enough for the progress window's label; the rule file says the rest.
const TextPair NoAccess{QStringLiteral("Нет доступа (правило 60-tlm.rules)"),
    QStringLiteral("No access (udev rule 60-tlm.rules)")};
const TextPair ExchangeBusy{QStringLiteral("Идёт обмен с прибором. Дождитесь его окончания."),
    QStringLiteral("An exchange with the device is running. Wait until it ends.")};
} // namespace WorkerTexts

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

std::atomic<int> workersAlive{0};

std::mutex timeSourceMutex;
std::function<QDateTime()>& TimeSource()
{
    static std::function<QDateTime()> source;
    return source;
}

QDateTime CurrentTime()
{
    std::function<QDateTime()> source;
    {
        std::lock_guard lock(timeSourceMutex);
        source = TimeSource();
    }
    return source ? source() : QDateTime::currentDateTime();
}

// Every transfer of the exchange goes through the binding; the status label
// follows the last one.
class MeterLink final : public Transport {
public:
    int BulkWrite(const std::uint8_t* bytes, int count) override { return Note(LibUSB.BulkWrite(bytes, count)); }
    int BulkRead(std::uint8_t* buffer, int count) override { return Note(LibUSB.BulkRead(buffer, count)); }

    // The last transfer failed because the meter is no longer on the bus
    // (unplugged, a loose cable): its handle will never work again.
    bool MeterGone() const { return lastResult_.load() == -ENODEV; }

private:
    int Note(int result)
    {
        lastResult_ = result;
        LinkStatus = TransferSucceeded(result) ? lsOk : lsTransferFailed;
        return result;
    }

    std::atomic<int> lastResult_{0};
};

MeterLink meterLink;

bool Failed(int result)
{
    return !TransferSucceeded(result);
}

} // namespace

bool ExchangeIsRunning()
{
    return workersAlive.load() > 0;
}

bool RefuseSecondExchange()
{
    if (!ExchangeIsRunning())
        return false;
    MessageBox(Tr(WorkerTexts::ExchangeBusy), Tr(MainTexts.Warning), MessageIcon::Error);
    return true;
}

void SetCurrentTimeSource(std::function<QDateTime()> source)
{
    std::lock_guard lock(timeSourceMutex);
    TimeSource() = std::move(source);
}

// ---- BMTreadUSB --------------------------------------------------------------

BMTreadUSB::BMTreadUSB(bool createSuspended)
    : TThread(createSuspended)
{
    ++workersAlive;
}

BMTreadUSB::~BMTreadUSB()
{
    // A worker detached before it ever ran is counted out here.
    if (!countedOut_.exchange(true))
        --workersAlive;
}

void BMTreadUSB::Attach(ExchangeView* view)
{
    view_ = view;
    // The operation belongs to the window that shows it: once that is gone,
    // nobody waits for the result.
    if (view)
        connect(view, &QObject::destroyed, this, &TThread::Detach);
}

// A view is only ever touched on the UI thread, where it is also destroyed.
void BMTreadUSB::OnView(const std::function<void(ExchangeView&)>& call)
{
    Synchronize([this, &call] {
        if (view_)
            call(*view_);
    });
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
    if (Detached())
        CancelRequested = 0;
    if (!countedOut_.exchange(true))
        --workersAlive;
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
        ShowBox(WorkerTexts::LinkError, MainTexts.Error, MessageIcon::Error);
        WorkerStep = stFinish;
        return;
    }
    if (repeatPauseMs_ > 0 && !Terminated())
        Wait(repeatPauseMs_);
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
    if (meterLink.MeterGone())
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
    Wait(kConnectPauseMs);
    const int found = LibUSB.FindDevice();
    if (found != fdOpen) {
        const bool noAccess = found == fdNoAccess;
        LinkStatus = noAccess ? lsNoAccess : lsNotFound;
        if (OperationCode == opSetClock) {
            ShowBox(noAccess ? WorkerTexts::NoAccess : WorkerTexts::CheckConnection, MainTexts.Error,
                MessageIcon::Error);
            WorkerStep = stFinish;
            return;
        }
        // The next pass searches again after the connect pause.
        Repeat(0);
        return;
    }
    LinkStatus = lsOk;
    Wait(kConnectPauseMs);
    WorkerStep = stVersion;
}

void BMTreadUSB::StepVersion()
{
    SetPriority(TThreadPriority::tpNormal);
    if (Failed(SendRequest(meterLink, cmdReadVersion)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    Wait(kVersionPauseMs);
    std::uint8_t answer[kVersionMax] = {};
    const int size = ReadLengthPrefixed(meterLink, answer, kVersionMax);
    if (Failed(size))
        return RepeatOrSearch(kTransferRetryPauseMs);
    NewGeneration = GenerationOfAnswer(answer, size);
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
        CancelRequested = 0;
        CloseCaptionWindow();
        EndWorker();
        return;
    }
    if (OperationCode == opReadArchive) {
        HandOverArchive(RecordCount, NewGeneration != 0);
        records_.clear();
        records_.shrink_to_fit();
        missing_.clear();
        CloseCaptionWindow();
    } else if (OperationCode == opReadMaterials) {
        const bool newGeneration = NewGeneration != 0;
        OnView([newGeneration](ExchangeView& view) { view.TakeMaterials(MaterialsTable.data(), newGeneration); });
    }
    EndWorker();
}

void BMTreadUSB::HandOverArchive(std::uint32_t count, bool newGeneration)
{
    const bool held = records_.size() >= std::size_t{count} * ArchiveRecord::kSize;
    const ArchiveRead read{held ? records_.data() : nullptr, count, &missing_, newGeneration};
    OnView([&read](ExchangeView& view) { view.TakeArchive(read); });
}

void BMTreadUSB::CloseCaptionWindow()
{
    OnView([](ExchangeView& view) { view.CloseWindow(); });
}

// ---- Progress -----------------------------------------------------------------

void BMTreadUSB::ShowProgress()
{
    const std::uint8_t status = LinkStatus;
    OnView([this, status](ExchangeView& view) { ShowProgressOnUi(view, status); });
    // The "no data" text stays readable for a moment; the pause is the
    // worker's, so the windows keep working meanwhile.
    if (status == lsNoData)
        Wait(kNoDataPauseMs);
}

void BMTreadUSB::ShowProgressOnUi(ExchangeView& view, std::uint8_t status)
{
    progress_ = std::min(progress_, 100);
    view.ShowProgress(progress_);
    auto showStatus = [&view](const TextPair& text) { view.ShowStatus(Tr(text)); };
    auto showCaption = [&view](const TextPair& text) { view.ShowCaption(Tr(text)); };
    switch (status) {
    case lsOk:
        view.ShowStatus(QString());
        break;
    case lsNotFound:
        return showStatus(WorkerTexts::CheckConnection);
    case lsTransferFailed:
        return showStatus(WorkerTexts::LinkError);
    case lsNoData:
        return showStatus(WorkerTexts::NoData);
    case lsNoAccess:
        return showStatus(WorkerTexts::NoAccess);
    default:
        break;
    }
    switch (WorkerStep.load()) {
    case stConnect:
        showCaption(WorkerTexts::Connection);
        break;
    case stVersion:
        showCaption(WorkerTexts::VersionRead);
        break;
    case stIndex:
        showCaption(WorkerTexts::ParametersRead);
        break;
    case stRecords:
        showCaption(WorkerTexts::DataRead);
        showStatus(WorkerTexts::DataArchive);
        break;
    case stMaterialsRead:
        showCaption(WorkerTexts::DataRead);
        showStatus(WorkerTexts::MaterialsRead);
        break;
    case stMaterialsWrite:
        showStatus(WorkerTexts::MaterialsWrite);
        break;
    case stScreen:
        showStatus(WorkerTexts::DataRead);
        break;
    case stFinish:
        showStatus(WorkerTexts::Ready);
        view.HideProgress();
        break;
    default:
        break;
    }
}

// Boxes are shown from the UI side of a synchronous call, so a worker that
// has been detached (its window closed, the program ending) shows none.
void BMTreadUSB::ShowBox(const TextPair& text, const TextPair& caption, MessageIcon icon)
{
    Synchronize([&] { MessageBox(Tr(text), Tr(caption), icon); });
}

// ---- Materials ------------------------------------------------------------------

void BMTreadUSB::StepMaterialsRead()
{
    SetPriority(TThreadPriority::tpIdle);
    if (Failed(SendRequest(meterLink, cmdReadMaterials)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    Wait(kRequestPauseMs);
    const bool newGeneration = NewGeneration != 0;
    if (Failed(ReadLengthPrefixed(meterLink, MaterialsTable.data(), MaterialTableSize(newGeneration))))
        return RepeatOrSearch(kTransferRetryPauseMs);
    const bool readingMaterials = OperationCode == opReadMaterials;
    for (int k = 0; k < MaterialCount(newGeneration); ++k) {
        if (MaterialRecordIsValid(MaterialsTable.data(), k, newGeneration)) {
            if (readingMaterials) {
                progress_ = k * 100 / 20;
                ShowProgress();
            }
        } else {
            ShowBox(WorkerTexts::CrcError, MainTexts.Warning, MessageIcon::Error);
            LinkStatus = lsTransferFailed;
        }
    }
    // The names are read by the windows, so they change on the UI thread.
    Synchronize([newGeneration, readingMaterials, this] {
        TakeMaterialNames(MaterialsTable.data(), newGeneration);
        if (newGeneration && readingMaterials && view_)
            view_->ShapeForNewMaterials();
    });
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
    OnView([newGeneration](ExchangeView& view) { view.GiveMaterials(MaterialsTable.data(), newGeneration); });
    progress_ = 25;
    ShowProgress();
    Wait(kWritePauseMs);
    // A window closed before the write began sends nothing: the table may
    // not have been taken from its grid.
    if (!writeUnderway_ && !BeginWrite())
        return;
    if (newGeneration)
        return EndWrite(WriteNewTable());
    if (Failed(SendRequest(meterLink, cmdWriteMaterials)))
        return RepeatWrite();
    Wait(kWritePauseMs);
    if (Failed(SendLength(meterLink, MaterialRecordOld::kTableSize)))
        return RepeatWrite();
    EndWrite(SendOldTable());
}

// The old table goes whole: a failed request or length sends the request
// again, as long as the meter is there and takes some transfers.
void BMTreadUSB::RepeatWrite()
{
    if (meterLink.MeterGone() || ++failedPasses_ >= kWriteAttempts)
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
        if (Failed(SendBytes(meterLink, MaterialsTable.data() + (total - remaining), piece))) {
            if (meterLink.MeterGone() || ++failuresInARow >= kWriteAttempts)
                return false;
            Wait(kTransferRetryPauseMs);
            continue;
        }
        failuresInARow = 0;
        remaining -= piece;
        progress_ = (total - remaining) * 25 / total + 25;
        ShowProgress();
        Wait(kPiecePauseMs);
    }
    return true;
}

// Record by record; a record the meter did not take is passed over, and the
// end says so. Once the meter has gone the rest cannot be written.
bool BMTreadUSB::WriteNewTable()
{
    bool allWritten = true;
    for (int k = 0; k < MaterialRecordNew::kCount; ++k) {
        const bool written = !Failed(SendIndexedRequest(meterLink, cmdWriteMaterials, static_cast<std::uint16_t>(k)))
            && !Failed(SendLength(meterLink, MaterialRecordNew::kSize))
            && !Failed(SendBytes(meterLink, MaterialsTable.data() + MaterialRecordNew::kSize * k, MaterialRecordNew::kSize));
        if (!written) {
            allWritten = false;
            if (meterLink.MeterGone())
                break;
            continue;
        }
        progress_ = (100 * k + 100) / 20;
        Wait(kRecordWritePauseMs);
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
    if (Detached()) {
        if (!allWritten)
            MessageBox(Tr(WorkerTexts::LinkError), Tr(MainTexts.Error), MessageIcon::Error);
    } else {
        OnView([allWritten](ExchangeView& view) {
            view.HideProgress();
            view.ShowStatus(Tr(allWritten ? WorkerTexts::Ready : WorkerTexts::LinkError));
        });
    }
    LibUSB.CloseDevice();
    EndWorker();
}

// ---- Archive ----------------------------------------------------------------------

void BMTreadUSB::StepIndex()
{
    if (Failed(SendRequest(meterLink, cmdReadIndex)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    Wait(kRequestPauseMs);
    const bool newGeneration = NewGeneration != 0;
    // A short answer must not pass on the marker of an earlier block.
    IndexBlockBuffer.fill(0);
    if (!newGeneration) {
        if (Failed(ReadLengthPrefixed(meterLink, IndexBlockBuffer.data(), IndexBlock::kSizeOld)))
            return RepeatOrSearch(kTransferRetryPauseMs);
        if (!IndexBlock::IsValid(IndexBlockBuffer.data(), false)) {
            ShowBox(WorkerTexts::CrcError, MainTexts.Warning, MessageIcon::Error);
            return Repeat(kTransferRetryPauseMs);
        }
    } else {
        if (Failed(ReadChunked(meterLink, IndexBlockBuffer.data(), IndexBlock::kSizeNew, ChunkRetries())))
            return RepeatOrSearch(0);
        if (!IndexBlock::IsValid(IndexBlockBuffer.data(), true)) {
            ShowBox(WorkerTexts::CrcError, MainTexts.Warning, MessageIcon::Error);
            LinkStatus = lsTransferFailed;
            return Repeat(kTransferRetryPauseMs);
        }
    }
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
    return ChunkRetry{0, kChunkRetryPauseMs, [this] {
                          if (meterLink.MeterGone() || !KeepTrying())
                              return false;
                          ShowProgress();
                          return true;
                      }};
}

bool BMTreadUSB::PrepareRecords(std::uint32_t count)
{
    try {
        // Zeroed, and every record counts as missing until it has arrived:
        // a failed transfer never shows what the memory held before.
        records_.assign(std::max<std::size_t>(1, std::size_t{count} * ArchiveRecord::kSize), 0);
        missing_.assign(count, true);
    } catch (const std::bad_alloc&) {
        Synchronize([] {
            MessageBox(Tr(MainTexts.MemoryError), Tr(MainTexts.Warning), MessageIcon::Error);
            QCoreApplication::exit(1);
        });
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
    Wait(kConnectPauseMs);
    const int found = LibUSB.FindDevice();
    if (found != fdOpen) {
        LinkStatus = found == fdNoAccess ? lsNoAccess : lsNotFound;
        return false;
    }
    LinkStatus = lsOk;
    Wait(kConnectPauseMs);
    return true;
}

// One record; false when the loop must stop here (the new generation's
// failed request, a gone meter, or the user's cancel).
bool BMTreadUSB::ReadRecord(std::uint32_t j, bool newGeneration)
{
    std::uint8_t* record = records_.data() + std::size_t{j} * ArchiveRecord::kSize;
    const std::uint32_t count = RecordCount;
    if (!newGeneration) {
        if (Failed(SendRecordRequest(meterLink, j, false))) {
            LinkStatus = lsTransferFailed;
            return !meterLink.MeterGone();
        }
        Wait(kRequestPauseMs);
        const int size = ReadLengthPrefixed(meterLink, record, ArchiveRecord::kSize);
        if (Failed(size))
            return !meterLink.MeterGone();
        missing_[j] = size < ArchiveRecord::kSize;
        progress_ = static_cast<int>((95 * std::uint64_t{j} + 95) / count + 5);
    } else {
        if (Failed(SendRecordRequest(meterLink, j, true))) {
            LinkStatus = lsTransferFailed;
            return false;
        }
        if (Failed(ReadChunked(meterLink, record, ArchiveRecord::kSize, ChunkRetries())))
            return false;
        missing_[j] = false;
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
        if (meterLink.MeterGone() && !CancelRequested) {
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
    const auto payload = ClockRecord(CurrentTime());
    if (Failed(SendRequest(meterLink, cmdSetClock)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    Wait(kWritePauseMs);
    if (Failed(SendBytes(meterLink, payload.data(), static_cast<int>(payload.size()))))
        return RepeatOrSearch(kTransferRetryPauseMs);
    LinkStatus = lsOk;
    ShowProgress();
    ShowBox(WorkerTexts::TimeSet, MainTexts.Warning, MessageIcon::Information);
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
    std::uint8_t* buffer = ScreenImageOld.Bytes.data();
    if (Failed(SendRequest(meterLink, cmdReadScreen)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    const int lengthRead = meterLink.BulkRead(buffer, 4);
    if (Failed(lengthRead) || lengthRead < 4)
        return RepeatOrSearch(kTransferRetryPauseMs);
    const std::uint32_t length = ReadU32(buffer);
    progress_ = 80;
    ShowProgress();
    const int wanted = static_cast<int>(std::min<std::uint32_t>(length, TScreenImageOld::kSize));
    if (Failed(meterLink.BulkRead(buffer, wanted)))
        return RepeatOrSearch(kTransferRetryPauseMs);
    LibUSB.CloseDevice();
    EndScreenRead();
}

void BMTreadUSB::StepScreenNew()
{
    while (ScreenChunkCounter < TScreenImageNew::kChunkCount && !Terminated()) {
        const std::uint32_t c = ScreenChunkCounter;
        if (Failed(SendIndexedRequest(meterLink, cmdReadScreen, static_cast<std::uint16_t>(c)))) {
            if (meterLink.MeterGone())
                return LoseMeter();
            LinkStatus = lsTransferFailed;
            if (!KeepTrying())
                break;
            Wait(kTransferRetryPauseMs);
            continue;
        }
        if (Failed(ReadFixed(meterLink, ScreenChunkBuffer.data(), TScreenImageNew::kChunkSize))) {
            LinkStatus = lsTransferFailed;
            break;
        }
        bool badChunk = false;
        if (Crc32WordsMatches(ScreenChunkBuffer.data(), TScreenImageNew::kRowBytes)) {
            std::memcpy(ScreenImageNew.Row(static_cast<int>(c)), ScreenChunkBuffer.data(), TScreenImageNew::kRowBytes);
        } else {
            ShowBox(WorkerTexts::CrcError, MainTexts.Warning, MessageIcon::Error);
            LinkStatus = lsTransferFailed;
            badChunk = true;
        }
        progress_ = std::max(2, static_cast<int>((100 * c + 100) / TScreenImageNew::kChunkCount));
        Wait(kScreenChunkPauseMs);
        ShowProgress();
        ScreenChunkCounter = c + 1;
        if (CancelRequested || badChunk)
            break;
    }
    EndScreenRead();
}

// The screenshot window takes a gauge at 100 for the end of the read.
void BMTreadUSB::EndScreenRead()
{
    WorkerStep = stScreenDone;
    progress_ = 100;
    LibUSB.CloseDevice();
    ShowProgress();
    EndWorker();
}

// ---- Starting an operation ------------------------------------------------------------

BMTreadUSB* StartOperation(Operation operation, ExchangeView* view)
{
    WorkerStep = stConnect;
    OperationCode = operation;
    auto* worker = new BMTreadUSB(false);
    worker->Attach(view);
    return worker;
}
