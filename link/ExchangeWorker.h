#pragma once
// The exchange worker BMTreadUSB, and StartOperation, the one way to start an
// operation with it.
//
// A window that starts an operation hands StartOperation a view of itself
// (link/ExchangeView.h). The worker walks its operation's route (connect,
// version, the operation's own steps, finish) and shows its progress and
// hands over its results only through that view, on the UI thread. When the
// view is destroyed with its window the worker is detached: it shows nothing
// more, closes the meter and ends on its own, except a write that has begun,
// which runs to its end. Finished workers free themselves.

#include "link/ExchangeState.h"
#include "link/ExchangeView.h"
#include "link/Frames.h"
#include "link/Records.h"
#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "texts/MainTexts.h"

#include <QDateTime>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// What the status label shows on the next progress call (values of LinkStatus).
enum LinkState : std::uint8_t {
    lsOk = 0,
    lsNoLibrary = 1,
    lsNotFound = 2,
    lsTransferFailed = 3,
    lsNoData = 4,
    // The meter is on the bus but this user may not open it.
    lsNoAccess = 5,
};

// The worker's texts, in the language current when they are shown.
namespace WorkerTexts {
extern const TextPair Connection;
extern const TextPair VersionRead;
extern const TextPair ParametersRead;
extern const TextPair DataRead;
extern const TextPair DataArchive;
extern const TextPair MaterialsRead;
extern const TextPair MaterialsWrite;
extern const TextPair Ready;
extern const TextPair CheckConnection;
extern const TextPair LinkError;
extern const TextPair NoData;
extern const TextPair CrcError;
extern const TextPair TimeSet;
extern const TextPair NoAccess;
extern const TextPair ExchangeBusy;
} // namespace WorkerTexts

// Only one exchange may use the meter and the shared exchange values at a time.
bool ExchangeIsRunning();
// For a command that would start an exchange: when one is running, tells the
// user so and returns true (the command is refused).
bool RefuseSecondExchange();

// Where the clock set takes the PC's time from; tests replace it. An empty
// source restores the system clock.
void SetCurrentTimeSource(std::function<QDateTime()> source);

class BMTreadUSB : public TThread {
    Q_OBJECT

public:
    explicit BMTreadUSB(bool createSuspended);
    ~BMTreadUSB() override;

    // The view that shows this worker's progress and takes its results; none
    // for an operation without a window (the clock set).
    void Attach(ExchangeView* view);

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
    void EndScreenRead();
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
    void ShowProgressOnUi(ExchangeView& view, std::uint8_t status);
    void ShowBox(const TextPair& text, const TextPair& caption, MessageIcon icon);
    void CloseCaptionWindow();
    void HandOverArchive(std::uint32_t count, bool newGeneration);
    // Runs call with the view on the UI thread, while there is one.
    void OnView(const std::function<void(ExchangeView&)>& call);
    bool KeepTrying() const;

    int progress_ = 0;
    QPointer<ExchangeView> view_;

    std::atomic<bool> countedOut_{false};
    bool repeat_ = false;
    int repeatPauseMs_ = 0;
    std::vector<std::uint8_t> records_;
    // Records that did not arrive whole: their rows read "NAN" in every cell.
    std::vector<bool> missing_;
    // The record to read next, kept while the meter is looked for again.
    std::uint32_t nextRecord_ = 0;
    bool meterLost_ = false;
    // Failed passes of a clock set, or of a write's request.
    int failedPasses_ = 0;
    std::mutex writeMutex_;
    bool writeUnderway_ = false;
};

// Starts an operation: WorkerStep and OperationCode as a starting window sets
// them, then a new worker attached to view (nullptr for none). The worker
// runs once the event loop turns and frees itself when done; the returned
// pointer is for a window that wants to follow it (keep it in a QPointer).
BMTreadUSB* StartOperation(Operation operation, ExchangeView* view);
