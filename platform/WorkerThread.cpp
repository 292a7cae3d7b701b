#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One registry for the whole process on purpose: it stands for the process's
// own threads, every one of which must end before the application object goes.
std::mutex registryMutex;
std::vector<TThread*>& Registry()
{
    static std::vector<TThread*> workers;
    return workers;
}

std::vector<TThread*> RegisteredWorkers()
{
    std::lock_guard lock(registryMutex);
    return Registry();
}

// Workers must not outlive the application object: when its main loop ends,
// the UI thread stops them and serves their last calls until they are gone.
void WatchApplicationEnd()
{
    static bool watching = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (watching || !app)
        return;
    watching = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { TThread::DetachAllAndWait(10000); });
}

bool OnUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

// Qt announces a worker's end (finished) from the worker thread itself and
// still reads the object after that, ordered with the UI thread only by Qt's
// futex locks, and after the derived destructors have begun. The worker's
// last act, when its thread-local objects go at thread exit, says through
// standard primitives that the thread no longer touches the object; only then
// is it freed. Thread checkers see that hand-over as well as the threads do.
struct TThread::ThreadEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool threadAlive = false;

    void SetAlive(bool alive)
    {
        {
            std::lock_guard lock(mutex);
            threadAlive = alive;
        }
        changed.notify_all();
    }
};

// Lives in the worker thread from the start of run to the thread's exit.
struct TThread::ThreadEndNotice {
    std::shared_ptr<ThreadEnd> end;
    ~ThreadEndNotice()
    {
        if (end)
            end->SetAlive(false);
    }
};

TThread::TThread(bool createSuspended) : end_(std::make_shared<ThreadEnd>())
{
    {
        std::lock_guard lock(registryMutex);
        Registry().push_back(this);
    }
    WatchApplicationEnd();
    connect(this, &QThread::finished, this, &TThread::FreeOnceThreadEnded);
    if (!createSuspended)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!detached_)
                    start();
                else
                    deleteLater();
            },
            Qt::QueuedConnection);
}

TThread::~TThread()
{
    // Only a worker that was deleted by hand can still run here; it must not
    // be torn down under its own feet.
    if (isRunning()) {
        Detach();
        wait();
    }
    WaitForThreadEnd();
    std::lock_guard lock(registryMutex);
    auto& workers = Registry();
    workers.erase(std::remove(workers.begin(), workers.end(), this), workers.end());
}

void TThread::Resume()
{
    if (!isRunning() && !isFinished())
        start();
}

void TThread::Detach()
{
    detached_ = true;
    if (!MustRunToItsEnd())
        Terminate();
}

// The priority is the worker's own bookkeeping; the thread stays in the
// normal scheduling class. An exchange worker mostly sleeps on its transfers,
// so a lower class gains the UI nothing, while under load it costs the worker
// dearly: SCHED_BATCH made an archive read four to seven times slower on a
// busy machine, and SCHED_IDLE cannot even be left again by an unprivileged
// thread (the version read asks for normal priority).
void TThread::SetPriority(TThreadPriority priority)
{
    priority_ = priority;
}

namespace {

// The worker's side of one synchronous call. The UI side holds a Completion;
// when the call has run, or its event is dropped unrun (the application
// going away), the Completion goes and releases the worker. Plain standard
// primitives, so thread checkers see the hand-over as well as the threads do.
struct CallState {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
};

class Completion {
public:
    explicit Completion(std::shared_ptr<CallState> state) : state_(std::move(state)) {}
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;
    ~Completion()
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->done = true;
        }
        state_->doneChanged.notify_one();
    }

private:
    std::shared_ptr<CallState> state_;
};

} // namespace

void TThread::Synchronize(const std::function<void()>& call)
{
    if (OnUiThread()) {
        if (!detached_)
            call();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (detached_ || !app)
        return;
    auto state = std::make_shared<CallState>();
    auto completion = std::make_shared<Completion>(state);
    // Detach runs on the UI thread, so the test inside the queued call cannot
    // race with it: once Detach has returned, no call of this worker runs.
    QMetaObject::invokeMethod(
        app,
        [this, &call, completion = std::move(completion)]() mutable {
            if (!detached_)
                call();
            completion.reset();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(state->mutex);
    state->doneChanged.wait(lock, [&] { return state->done; });
}

void TThread::run()
{
    end_->SetAlive(true);
    thread_local ThreadEndNotice notice;
    notice.end = end_;
    Execute();
}

// Bounded: past finished the thread only unwinds Qt's own bookkeeping and
// never waits for the UI thread.
void TThread::WaitForThreadEnd()
{
    std::unique_lock lock(end_->mutex);
    end_->changed.wait(lock, [this] { return !end_->threadAlive; });
}

void TThread::FreeOnceThreadEnded()
{
    WaitForThreadEnd();
    deleteLater();
}

int TThread::RunningCount()
{
    const auto workers = RegisteredWorkers();
    return static_cast<int>(std::count_if(workers.begin(), workers.end(), [](TThread* w) { return w->isRunning(); }));
}

int TThread::UnfinishedCount()
{
    const auto workers = RegisteredWorkers();
    return static_cast<int>(std::count_if(workers.begin(), workers.end(), [](TThread* w) { return !w->isFinished(); }));
}

bool TThread::DetachAllAndWait(int timeoutMs)
{
    for (TThread* worker : RegisteredWorkers())
        worker->Detach();
    QElapsedTimer clock;
    clock.start();
    while (RunningCount() > 0 && clock.elapsed() < timeoutMs) {
        // A worker may be inside a call onto this thread right now.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return RunningCount() == 0;
}
