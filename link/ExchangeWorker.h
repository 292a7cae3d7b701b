#pragma once
// The exchange worker BMTreadUSB: one object per operation, started through
// a MeterPort (link/MeterPort.h).
//
// It owns everything of its operation: the operation and its step, the cancel
// flag, the link's state, the firmware generation, the record count, the
// materials' names and the buffers. It walks its operation's route (connect,
// version, the operation's own steps, finish) and tells its observer
// (link/ExchangeObserver.h) typed progress, notices and one outcome, on the
// UI thread. When the observer is destroyed with its window the worker is
// detached: it tells nothing more, closes the meter and ends on its own,
// except a write that has begun, which runs to its end. Finished workers free
// themselves.

#include "link/ExchangeObserver.h"
#include "link/Frames.h"
#include "link/MeterPort.h"
#include "link/Records.h"
#include "platform/WorkerThread.h"

#include <QDateTime>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// BMTreadUSB: the exchange worker, one per operation.
class BMTreadUSB : public TThread {
    Q_OBJECT

public:
    BMTreadUSB(Operation operation, std::shared_ptr<MeterPortMemory> port, bool createSuspended = false);
    ~BMTreadUSB() override;

    // The observer told of this exchange; none for an operation nobody follows.
    void Attach(ExchangeObserver* observer);

    // Any thread: the exchange goes to its finish at the next point that looks.
    void Cancel() { CancelRequested = 1; }

    Operation CurrentOperation() const { return static_cast<Operation>(OperationCode.load()); }
    Step CurrentStep() const { return static_cast<Step>(WorkerStep.load()); }
    LinkState CurrentLink() const { return static_cast<LinkState>(LinkStatus.load()); }
    // The records the index block announced (0 before it has been read).
    std::uint32_t Records() const { return RecordCount.load(); }

    // Called on the worker thread when the exchange ends with nobody to tell
    // (its window has gone), for what must reach the user anyway: a write
    // that has begun runs to its end, and its failure must not go unseen.
    void SetUnattendedOutcome(std::function<void(const Outcome&)> handler) { unattended_ = std::move(handler); }

protected:
    void Execute() override;

private:
    void RunStep(std::uint8_t step);
    void StepConnect();
    void StepVersion();
    void StepMaterialsRead();
    void StepIndex();
    void StepRecords();
    void StepMaterialsWrite();
    void StepSetClock();
    void StepScreen();
    void StepScreenOld();
    void StepScreenNew();
    void EndScreenRead(bool endedEarly);
    void StepFinish();
    void EndWorker();

    // The step will run again on the next pass, after pauseMs.
    void Repeat(int pauseMs);
    void AfterRepeatedPass();
    void RepeatOrSearch(int pauseMs);
    void LoseMeter();

    ChunkRetry ChunkRetries();
    bool PrepareRecords(std::uint32_t count);
    bool MeterIsBack();
    bool ReadRecord(std::uint32_t j, bool newGeneration);

    bool MustRunToItsEnd() override;
    bool BeginWrite();
    void RepeatWrite();
    bool SendOldTable();
    bool WriteNewTable();
    void EndWrite(bool allWritten);

    void ShowProgress();
    void TellNotice(Notice notice);
    // The one outcome: told once, the finish tells nothing more.
    void TellOutcome(Outcome outcome);
    Failure CancelFailure() const;
    void HandOverArchive();
    // Runs call with the observer on the UI thread, while there is one.
    void OnObserver(const std::function<void(ExchangeObserver&)>& call);
    bool KeepTrying() const;

    // The operation's own values; the starting port sets OperationCode and
    // WorkerStep, Cancel sets CancelRequested, the worker the rest.
    std::atomic<std::uint8_t> OperationCode{0};
    std::atomic<std::uint8_t> WorkerStep{stConnect};
    std::atomic<std::uint8_t> CancelRequested{0};
    std::atomic<std::uint8_t> LinkStatus{lsOk};
    // 1 when the connected meter's firmware is dated 12.12.2016 or later; selects
    // the six- or five-column archive layout, 20 or 13 materials, the display kind.
    std::atomic<std::uint8_t> NewGeneration{0};
    std::atomic<std::uint32_t> RecordCount{0};
    MaterialNameTable MaterialNames;
    MaterialTableBytes MaterialsTable{};
    std::array<std::uint8_t, IndexBlock::kSizeNew> IndexBlockBuffer{};
    std::shared_ptr<TScreenImageOld> ScreenImageOld;
    std::shared_ptr<TScreenImageNew> ScreenImageNew;
    std::array<std::uint8_t, TScreenImageNew::kChunkSize> ScreenChunkBuffer{};
    std::uint32_t ScreenChunkCounter = 0;

    // Every transfer goes through the binding; LinkStatus follows the last one.
    class MeterLink final : public Transport {
    public:
        explicit MeterLink(std::atomic<std::uint8_t>& status) : status_(status) {}
        int BulkWrite(const std::uint8_t* bytes, int count) override;
        int BulkRead(std::uint8_t* buffer, int count) override;
        // The last transfer failed because the meter is no longer on the bus
        // (unplugged, a loose cable): its handle will never work again.
        bool MeterGone() const;

    private:
        int Note(int result);
        std::atomic<std::uint8_t>& status_;
        std::atomic<int> lastResult_{0};
    };
    MeterLink meterLink_{LinkStatus};

    std::shared_ptr<MeterPortMemory> port_;
    int progress_ = 0;
    QPointer<ExchangeObserver> view_;
    std::function<void(const Outcome&)> unattended_;
    bool outcomeTold_ = false;
    // The step was repeating on a block that failed its checksum.
    bool checksumTrouble_ = false;

    std::atomic<bool> countedOut_{false};
    bool repeat_ = false;
    int repeatPauseMs_ = 0;
    std::vector<std::uint8_t> records_;
    // Records whose answer came short: their rows read "NAN" in every cell.
    std::vector<bool> missing_;
    // Records no answer has brought yet (a failed request or read, or not
    // asked for): left out of the outcome and counted.
    std::vector<bool> unread_;
    // The version answer as text, for the archive's outcome.
    QString versionText_;
    // The record to read next, kept while the meter is looked for again.
    std::uint32_t nextRecord_ = 0;
    bool meterLost_ = false;
    // Failed passes of a clock set, or of a write's request.
    int failedPasses_ = 0;
    std::mutex writeMutex_;
    bool writeUnderway_ = false;
};
