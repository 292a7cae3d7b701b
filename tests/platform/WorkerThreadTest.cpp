/*
 * Tests TThread through ScriptedThread, whose Execute runs a lambda that receives the thread so it
 * can call Synchronize, Terminated and SetPriority on it. Each worker is held through a QPointer,
 * which turns null once the object is deleted; RunUntil keeps the test processing until its
 * condition holds. Together they show when a thread starts and that it frees itself. The tests
 * cover starting suspended until Resume, Synchronize running work on the application thread while
 * the worker waits, and Detach or DetachAllAndWait ending workers without further calls.
 */
#include "platform/WorkerThread.h"
#include "tests/support/Recorder.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Runs body on the worker; body gets the thread to call Synchronize on.
class ScriptedThread : public TThread {
public:
    // suspended defaults to false, so a worker is set to start on its own once the event loop
    // runs.
    explicit ScriptedThread(std::function<void(ScriptedThread&)> body, bool suspended = false)
        : TThread(suspended), body_(std::move(body))
    {}

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(ScriptedThread&)> body_;
};

TEST(WorkerThread, StartsOnlyWhenTheEventLoopRunsAndFreesItselfWhenFinished)
{
    std::atomic<bool> ran{false};
    // The QPointer becomes null when the thread deletes itself, which is how each test sees that
    // it was freed.
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread&) { ran = true; });
    // Sleeps without processing events, so a worker that started from its constructor would have
    // set ran by now.
    QThread::msleep(20);
    EXPECT_FALSE(ran) << "the creating handler has not returned yet";
    ASSERT_TRUE(RunUntil([&] { return worker.isNull(); }));
    EXPECT_TRUE(ran);
}

// Qt says "finished" from the worker thread before that thread has done with
// the object; freeing it at that word would pull it from under the thread.
// A slow thread-local object of the worker holds the thread past finished.
TEST(WorkerThread, IsFreedOnlyOnceItsThreadHasLetGoOfIt)
{
    // This destructor runs when the worker thread exits, after Execute has returned. It sleeps 100
    // ms and only then sets the flag, so if the object were freed as soon as the thread reported
    // finished, the QPointer would go null while threadGone is still false.
    struct SlowThreadExit {
        std::atomic<bool>* gone = nullptr;
        ~SlowThreadExit()
        {
            QThread::msleep(100);
            if (gone)
                *gone = true;
        }
    };
    std::atomic<bool> threadGone{false};
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread&) {
        // Constructed on the worker thread when the body first runs, and destroyed only when that
        // thread ends.
        thread_local SlowThreadExit slowExit;
        slowExit.gone = &threadGone;
    });
    ASSERT_TRUE(RunUntil([&] { return worker.isNull(); }));
    EXPECT_TRUE(threadGone);
}

TEST(WorkerThread, SuspendedThreadWaitsForResume)
{
    std::atomic<bool> ran{false};
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread&) { ran = true; }, true);
    // 30 ms of processing with a condition that never holds, giving a suspended worker every
    // chance to run; the result is ignored.
    RunUntil([] { return false; }, 30);
    EXPECT_FALSE(ran);
    worker->Resume();
    ASSERT_TRUE(RunUntil([&] { return worker.isNull(); }));
    EXPECT_TRUE(ran);
}

TEST(WorkerThread, SynchronizeRunsOnTheUiThreadWhileTheWorkerWaits)
{
    std::vector<bool> onUi;
    std::vector<int> order;
    // The worker and the application thread push into the same vectors. This relies on Synchronize
    // blocking the worker until the call returns, and the expected order 0, 100, 1, 101, 2, 102
    // checks exactly that interleaving.
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread& self) {
        for (int i = 0; i < 3; ++i) {
            self.Synchronize([&] {
                onUi.push_back(QThread::currentThread() == qApp->thread());
                order.push_back(i);
            });
            order.push_back(100 + i);
        }
    });
    ASSERT_TRUE(RunUntil([&] { return worker.isNull(); }));
    EXPECT_EQ(onUi, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(order, (std::vector<int>{0, 100, 1, 101, 2, 102}));
}

TEST(WorkerThread, DetachedWorkerMakesNoFurtherCallsAndEndsOnItsOwn)
{
    std::atomic<int> calls{0};
    std::atomic<bool> ended{false};
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread& self) {
        // The loop ends only when Terminated reports true, so ended shows that the worker saw it
        // after Detach and left on its own.
        while (!self.Terminated())
            self.Synchronize([&] { ++calls; });
        ended = true;
    });
    ASSERT_TRUE(RunUntil([&] { return calls > 5; }));
    worker->Detach();
    // Taken after Detach has returned; every later count must equal this one.
    const int seen = calls;
    ASSERT_TRUE(RunUntil([&] { return worker.isNull(); }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(calls, seen) << "no call runs after Detach has returned";
}

TEST(WorkerThread, DetachedBeforeItStartsNeverRuns)
{
    std::atomic<bool> ran{false};
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread&) { ran = true; });
    // Detached before the event loop gave it a chance to start: the body never runs, yet the
    // object is still freed.
    worker->Detach();
    ASSERT_TRUE(RunUntil([&] { return worker.isNull(); }));
    EXPECT_FALSE(ran);
}

TEST(WorkerThread, DetachAllAndWaitServesAWorkerBlockedInACall)
{
    std::atomic<bool> inside{false};
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread& self) {
        inside = true;
        // The worker spends most of each pass blocked in Synchronize, so DetachAllAndWait has to
        // serve that pending call before the worker can see Terminated and exit within the 5000
        // ms.
        while (!self.Terminated()) {
            self.Synchronize([] {});
            QThread::msleep(1);
        }
    });
    ASSERT_TRUE(RunUntil([&] { return inside.load(); }));
    EXPECT_TRUE(TThread::DetachAllAndWait(5000));
    EXPECT_EQ(TThread::RunningCount(), 0);
    // Lets the self-deletion take place before the test ends; the result is ignored.
    RunUntil([&] { return worker.isNull(); });
}

TEST(WorkerThread, PriorityFollowsTheWorkersRequests)
{
    std::vector<TThreadPriority> seen;
    QPointer<ScriptedThread> worker = new ScriptedThread([&](ScriptedThread& self) {
        // Both priorities are set and read back from inside the worker, in the order recorded.
        self.SetPriority(TThreadPriority::tpIdle);
        seen.push_back(self.Priority());
        self.SetPriority(TThreadPriority::tpNormal);
        seen.push_back(self.Priority());
    });
    ASSERT_TRUE(RunUntil([&] { return worker.isNull(); }));
    EXPECT_EQ(seen, (std::vector<TThreadPriority>{TThreadPriority::tpIdle, TThreadPriority::tpNormal}));
}

} // namespace
