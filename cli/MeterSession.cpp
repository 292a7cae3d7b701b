#include "cli/MeterSession.h"

#include "cli/CliTexts.h"
#include "link/ExchangeWorker.h"
#include "platform/MessageBox.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kWatchIntervalMs = 100;
constexpr int kRestartPauseMs = 300;
// After a give-up the worker is asked to stop; it ends within a pass.
constexpr int kStopGraceMs = 5000;

// The view the worker shows to: every progress step with the link in order
// counts as the exchange moving on.
class SessionView : public ExchangeView {
public:
    SessionView(SessionResults& results, std::function<void(int)> progress, std::function<void()> moved)
        : results_(results), progress_(std::move(progress)), moved_(std::move(moved))
    {
    }

    void ShowProgress(int percent) override
    {
        lastStatus = LinkStatus.load();
        if (lastStatus == lsOk || lastStatus == lsNoData)
            moved_();
        if (progress_)
            progress_(percent);
        if (OperationCode == opReadScreen && WorkerStep == stScreenDone && percent >= 100)
            results_.screenRead = true;
    }

    void TakeArchive(const ArchiveRead& read) override
    {
        static const std::vector<bool> none;
        TakeArchiveRead(results_.archive, read.Records, read.Count, read.Missing ? *read.Missing : none,
                        read.NewGeneration);
        results_.measurements = MeasurementsOfRecords(read.Records, read.Count, read.Missing ? *read.Missing : none,
                                                      read.NewGeneration, MaterialNames, Lang);
        results_.newGeneration = read.NewGeneration;
        results_.archiveTaken = true;
        moved_();
    }

    void TakeMaterials(const std::uint8_t* table, bool newGeneration) override
    {
        std::memcpy(results_.materials.data(), table, results_.materials.size());
        results_.newGeneration = newGeneration;
        results_.materialsTaken = true;
        moved_();
    }

    std::uint8_t lastStatus = lsOk;

private:
    SessionResults& results_;
    std::function<void(int)> progress_;
    std::function<void()> moved_;
};

class Session {
public:
    Session(Operation operation, const SessionSettings& settings, SessionResults& results)
        : operation_(operation), settings_(settings), results_(results),
          view_(results, settings.progress, [this] { sinceMoved_.restart(); })
    {
    }

    SessionOutcome Run()
    {
        SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon icon) {
            TakeBox(text, caption, icon);
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [this] { Watch(); });
        watch.start(kWatchIntervalMs);
        sinceMoved_.start();
        Start();
        loop_.exec();
        watch.stop();
        StopWorker();
        SetMessageBoxHandler({});
        return Outcome();
    }

private:
    void Start()
    {
        restart_ = false;
        worker_ = StartOperation(operation_, &view_);
        QObject::connect(worker_, &QThread::finished, &loop_, [this] { WorkerEnded(); }, Qt::QueuedConnection);
    }

    void WorkerEnded()
    {
        if (restart_ && !gaveUp_) {
            QTimer::singleShot(kRestartPauseMs, &loop_, [this] { Start(); });
            return;
        }
        loop_.quit();
    }

    bool Done() const
    {
        switch (operation_) {
        case opReadArchive: return results_.archiveTaken;
        case opReadMaterials: return results_.materialsTaken;
        case opSetClock: return results_.clockSet;
        case opReadScreen: return results_.screenRead;
        default: return false;
        }
    }

    void Watch()
    {
        if (gaveUp_ || Done() || sinceMoved_.elapsed() < settings_.timeoutSeconds * 1000LL)
            return;
        gaveUp_ = true;
        // The worker ends within its current pass; the event loop ends with
        // it, or after a grace period whatever the worker does.
        CancelRequested = 1;
        if (!worker_) {
            loop_.quit();
            return;
        }
        worker_->Detach();
        QTimer::singleShot(kStopGraceMs, &loop_, &QEventLoop::quit);
    }

    // Boxes the worker would show: the clock set's outcome and its "no
    // meter", checksum warnings, and its give-up after failed passes.
    void TakeBox(const QString& text, const QString&, MessageIcon icon)
    {
        if (text == Tr(WorkerTexts::TimeSet) && icon == MessageIcon::Information) {
            results_.clockSet = true;
        } else if (text == Tr(WorkerTexts::CheckConnection) || text == Tr(WorkerTexts::NoAccess)) {
            view_.lastStatus = text == Tr(WorkerTexts::NoAccess) ? lsNoAccess : lsNotFound;
            restart_ = true;
        } else if (text == Tr(WorkerTexts::LinkError)) {
            view_.lastStatus = lsTransferFailed;
        } else {
            warnings_ << text;
        }
    }

    // A worker still running (a give-up) is detached and given a moment to
    // end, so no thread outlives the application object.
    void StopWorker()
    {
        if (worker_ && worker_->isRunning()) {
            worker_->Detach();
            QEventLoop wait;
            QObject::connect(worker_, &QThread::finished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(kStopGraceMs, &wait, &QEventLoop::quit);
            wait.exec();
        }
        CancelRequested = 0;
    }

    SessionOutcome Outcome() const
    {
        SessionOutcome outcome;
        outcome.warnings = warnings_;
        if (Done())
            return outcome;
        const QString seconds = QString::number(settings_.timeoutSeconds);
        switch (view_.lastStatus) {
        case lsNotFound:
            outcome.code = ceNoMeter;
            outcome.message = Tr(CliTexts::NoMeter).arg(seconds);
            break;
        case lsNoLibrary:
            outcome.code = ceNoMeter;
            outcome.message = Tr(CliTexts::NoLibrary);
            break;
        case lsNoAccess:
            outcome.code = ceNoAccess;
            outcome.message = Tr(CliTexts::NoAccess);
            break;
        default:
            outcome.code = ceLinkError;
            outcome.message = Tr(CliTexts::LinkError).arg(seconds);
            break;
        }
        return outcome;
    }

    Operation operation_;
    SessionSettings settings_;
    SessionResults& results_;
    SessionView view_;
    QEventLoop loop_;
    QPointer<BMTreadUSB> worker_;
    QElapsedTimer sinceMoved_;
    bool gaveUp_ = false;
    bool restart_ = false;
    QStringList warnings_;
};

} // namespace

SessionOutcome RunMeterOperation(Operation operation, const SessionSettings& settings, SessionResults& results)
{
    Session session(operation, settings, results);
    return session.Run();
}
