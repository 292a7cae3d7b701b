#pragma once
// The toolkit's worker thread: created running unless asked to start
// suspended, an overridable Execute, a cooperative Terminate, two priorities,
// and Synchronize, which runs a call on the UI thread while the worker waits.
//
// Lifetime rules that keep windows and workers apart:
// - The UI thread never waits for a worker's work (only for the last moments
//   of a finished worker's thread exit). A window that goes away calls
//   Detach: from then on no Synchronize call of that worker runs, the worker
//   is asked to terminate and finishes on its own.
// - A finished worker frees itself (deleteLater on the UI thread) once its
//   thread has let go of it, so whoever keeps a pointer to one keeps a
//   QPointer.
// - When the application's main loop ends, every worker still running is
//   detached and the UI thread keeps serving events until they are all gone,
//   so none outlives the application object.

#include <QPointer>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

enum class TThreadPriority { tpIdle, tpNormal };

// TThread — the toolkit's thread class: a worker with a synchronous call into
// the UI thread.
class TThread : public QThread {
    Q_OBJECT

public:
    // Must be created on the UI thread. When createSuspended is false the
    // thread starts as soon as the UI thread's event loop runs again, that is
    // after the creating handler has returned and the derived object is
    // complete; Resume starts it at once.
    explicit TThread(bool createSuspended);
    ~TThread() override;

    void Resume();

    // Asks Execute to end at its next look at Terminated.
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

    // UI thread: no further Synchronize call of this worker runs, and it is
    // asked to terminate unless it must run to its end (MustRunToItsEnd).
    // Does not wait.
    void Detach();
    bool Detached() const { return detached_; }

    // Called from the worker itself. Kept as the worker's own record: the
    // thread stays in the normal scheduling class (WorkerThread.cpp says why).
    void SetPriority(TThreadPriority priority);
    TThreadPriority Priority() const { return priority_; }

    // Runs call on the UI thread and returns when it is done; skipped once the
    // worker has been detached. From the UI thread itself it runs at once.
    void Synchronize(const std::function<void()>& call);

    // Workers created and not yet finished.
    static int RunningCount();
    // Workers created and not yet finished, whether started yet or not.
    static int UnfinishedCount();
    // UI thread: detaches every running worker and serves events until all
    // have finished or timeoutMs has passed. Returns true when none is left.
    static bool DetachAllAndWait(int timeoutMs);

protected:
    virtual void Execute() = 0;
    // Asked by Detach, on the UI thread: a worker whose work must not stop
    // halfway (a write to a device) goes on without its windows.
    virtual bool MustRunToItsEnd() { return false; }

private:
    struct ThreadEnd;
    struct ThreadEndNotice;

    void run() final;
    void WaitForThreadEnd();
    void FreeOnceThreadEnded();

    std::shared_ptr<ThreadEnd> end_;

    std::atomic<bool> terminated_{false};
    std::atomic<bool> detached_{false};
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
};
