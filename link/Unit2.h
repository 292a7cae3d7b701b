#pragma once
// The exchange worker BMTreadUSB and the archive read's progress window TForm2.
//
// A window that starts an operation writes WorkerStep and OperationCode,
// creates a worker and Attaches the widgets that show progress and receive
// results. The worker walks its operation's route (connect, version, the
// operation's own steps, finish) and touches those widgets only through
// Synchronize. When the window of an attached widget is destroyed the worker
// is detached: it stops touching widgets, closes the meter and ends on its
// own. Finished workers free themselves.

#include "MainTexts.h"
#include "Frames.h"
#include "MessageBox.h"
#include "Records.h"
#include "WorkerThread.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class TStringGrid;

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

// Buffers of the exchange, kept from one operation to the next.
extern std::array<std::uint8_t, MaterialRecordOld::kTableSize> MaterialsTable;
extern std::array<std::uint8_t, IndexBlock::kSizeNew> IndexBlockBuffer;
extern TScreenImageOld ScreenImageOld;
extern TScreenImageNew ScreenImageNew;
extern std::array<std::uint8_t, 484> ScreenChunkBuffer;
extern std::uint32_t ScreenChunkCounter;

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

    void Attach(QProgressBar* gauge, QWidget* captionWindow, QLabel* statusLabel, TStringGrid* grid, void* data);

    int Progress() const { return progress_; }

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
    void ShowProgressOnUi(std::uint8_t status);
    void ShowBox(const TextPair& text, const TextPair& caption, MessageIcon icon);
    void CloseCaptionWindow();
    void FillArchiveOnUi(std::uint32_t count, bool newGeneration);
    bool KeepTrying() const;

    int progress_ = 0;
    QPointer<QProgressBar> gauge_;
    QPointer<QWidget> captionWindow_;
    QPointer<QLabel> statusLabel_;
    QPointer<TStringGrid> grid_;
    void* data_ = nullptr;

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

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);

    QProgressBar* CGauge1;
    QLabel* Label1;
    QPushButton* Button1;

    void Button1Click();
};
