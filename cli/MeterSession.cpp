#include "cli/MeterSession.h"

#include "cli/CliTexts.h"
#include "link/ExchangeWorker.h"
#include "link/MeterPort.h"
#include "tables/ArchiveTable.h"
#include "tables/MeasurementReading.h"
#include "texts/WorkerTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kWatchIntervalMs = 100;
constexpr int kRestartPauseMs = 300;
// After a give-up the worker is asked to stop; it ends within a pass.
constexpr int kStopGraceMs = 5000;

// What the exchange tells us: a progress past the search, with the link in
// order, that reached a new step or a higher percent counts as the exchange
// moving on. A step that runs again and again (a clock set started afresh
// for a meter not found, an old meter's index block that keeps failing its
// marker with the link itself in order) shows the same progress each time,
// so the timeout still runs out. The outcome is kept for the session.
class SessionObserver : public ExchangeObserver {
public:
    SessionObserver(SessionResults& results, std::function<void(int, std::uint32_t)> progress,
                    std::function<void()> moved)
        : results_(results), progress_(std::move(progress)), moved_(std::move(moved))
    {}

    void OnProgress(const Progress& progress) override
    {
        // The search step says "in order" before it has looked for the meter;
        // a clock set started again after "not found" must not lose that
        // finding to it when the timeout falls in that moment.
        if (progress.step != stConnect || progress.link != lsOk)
            lastLink = progress.link;
        const bool further = progress.step != lastStep_ || progress.percent > lastPercent_;
        if (progress.step != stConnect && further && (progress.link == lsOk || progress.link == lsNoData)) {
            lastStep_ = progress.step;
            lastPercent_ = progress.percent;
            moved_();
        }
        if (progress_)
            progress_(progress.percent, worker ? worker->Records() : 0);
    }

    void OnNotice(Notice notice) override
    {
        if (notice == Notice::ChecksumMismatch)
            warnings << Tr(WorkerTexts::CrcError);
    }

    void OnOutcome(const Outcome& outcome) override
    {
        if (const auto* read = std::get_if<ArchiveRead>(&outcome)) {
            TakeArchiveRead(results_.archive, read->RecordBytes(), read->Count, read->Missing, read->NewGeneration,
                            read->Names);
            results_.measurements = MeasurementsOfRecords(read->RecordBytes(), read->Count, read->Missing,
                                                          read->NewGeneration, read->Names.data(), Lang);
            results_.newGeneration = read->NewGeneration;
            results_.names = read->Names;
            results_.unreadRecords = read->Unread;
            results_.announcedRecords = read->Announced();
            results_.meterVersion = read->MeterVersion;
            results_.archiveTaken = true;
        } else if (const auto* materials = std::get_if<MaterialTableRead>(&outcome)) {
            results_.materials = materials->Table;
            results_.names = materials->Names;
            results_.newGeneration = materials->NewGeneration;
            results_.materialsTaken = true;
        } else if (const auto* screen = std::get_if<ScreenRead>(&outcome)) {
            results_.screen = *screen;
            results_.newGeneration = screen->NewGeneration;
        } else if (std::holds_alternative<ClockSet>(outcome)) {
            results_.clockSet = true;
        } else if (const auto* failure = std::get_if<Failure>(&outcome)) {
            // A failure is no step forward: a clock set started again for a
            // meter not found still gives up at the timeout.
            this->failure = *failure;
            lastLink = failure->LastLink;
            return;
        }
        moved_();
    }

    LinkState lastLink = lsOk;
    std::optional<Failure> failure;
    QStringList warnings;
    QPointer<BMTreadUSB> worker;

private:
    Step lastStep_ = stConnect;
    int lastPercent_ = -1;
    SessionResults& results_;
    std::function<void(int, std::uint32_t)> progress_;
    std::function<void()> moved_;
};

class Session {
public:
    Session(Operation operation, const SessionSettings& settings, SessionResults& results)
        : operation_(operation), settings_(settings), results_(results),
          observer_(results, settings.progress, [this] { sinceMoved_.restart(); })
    {}

    SessionOutcome Run()
    {
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [this] { Watch(); });
        watch.start(kWatchIntervalMs);
        sinceMoved_.start();
        Start();
        loop_.exec();
        watch.stop();
        StopWorker();
        return Outcome();
    }

private:
    void Start()
    {
        observer_.failure.reset();
        worker_ = port_.Start(operation_, &observer_);
        observer_.worker = worker_;
        QObject::connect(
            worker_, &QThread::finished, &loop_, [this] { WorkerEnded(); }, Qt::QueuedConnection);
    }

    // A clock set that found no meter (or no access to it) is started again
    // until the timeout; every other outcome ends the session.
    bool StartAgain() const
    {
        if (gaveUp_ || !observer_.failure)
            return false;
        const ExchangeFailureKind kind = observer_.failure->Kind;
        return kind == ExchangeFailureKind::NoMeter || kind == ExchangeFailureKind::NoAccess;
    }

    void WorkerEnded()
    {
        if (StartAgain()) {
            QTimer::singleShot(kRestartPauseMs, &loop_, [this] { Start(); });
            return;
        }
        loop_.quit();
    }

    bool Done() const
    {
        switch (operation_) {
        case opReadArchive:
            return results_.archiveTaken;
        case opReadMaterials:
            return results_.materialsTaken;
        case opSetClock:
            return results_.clockSet;
        case opReadScreen:
            return results_.screen.has_value();
        default:
            return false;
        }
    }

    void Watch()
    {
        if (gaveUp_ || Done() || sinceMoved_.elapsed() < settings_.timeoutSeconds * 1000LL)
            return;
        gaveUp_ = true;
        // The worker ends within its current pass; the event loop ends with
        // it, or after a grace period whatever the worker does.
        if (!worker_) {
            loop_.quit();
            return;
        }
        worker_->Cancel();
        worker_->Detach();
        QTimer::singleShot(kStopGraceMs, &loop_, &QEventLoop::quit);
    }

    // A worker still running (a give-up) is detached and given a moment to
    // end, so no thread outlives the application object.
    void StopWorker()
    {
        if (worker_ && worker_->isRunning()) {
            worker_->Cancel();
            worker_->Detach();
            QEventLoop wait;
            QObject::connect(worker_, &QThread::finished, &wait, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(kStopGraceMs, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }

    SessionOutcome Outcome() const
    {
        SessionOutcome outcome;
        outcome.warnings = observer_.warnings;
        if (Done())
            return outcome;
        const QString seconds = QString::number(settings_.timeoutSeconds);
        if (observer_.failure) {
            switch (observer_.failure->Kind) {
            case ExchangeFailureKind::Busy:
                outcome.code = ceBusy;
                outcome.message = Tr(CliTexts::Busy);
                return outcome;
            case ExchangeFailureKind::NoMemory:
                outcome.code = ceFailure;
                outcome.message = Tr(CliTexts::NoMemory);
                return outcome;
            default:
                break;
            }
        }
        switch (observer_.lastLink) {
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
        case lsBusy:
            outcome.code = ceBusy;
            outcome.message = Tr(CliTexts::Busy);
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
    MeterPort port_;
    SessionObserver observer_;
    QEventLoop loop_;
    QPointer<BMTreadUSB> worker_;
    QElapsedTimer sinceMoved_;
    bool gaveUp_ = false;
};

} // namespace

SessionOutcome RunMeterOperation(Operation operation, const SessionSettings& settings, SessionResults& results)
{
    Session session(operation, settings, results);
    return session.Run();
}
