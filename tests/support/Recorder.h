#pragma once
// What the worker tests share: an event loop to wait in, and recorders for
// pauses and message boxes (the exchange's pauses are recorded, not slept).

#include "platform/PlatformServices.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/TestPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>
#include <mutex>
#include <vector>

// Serves the UI thread's events until done() holds, resting pauseUs between
// turns; false on timeout.
template <class Done>
bool RunUntil(Done done, int timeoutMs = 30000, unsigned long pauseUs = 1000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(pauseUs);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

struct ShownBox {
    QString Text;
    QString Caption;
    MessageIcon Icon;
};

// Platform services that record every pause and every box: of the windows
// made with them, and of the test port's exchanges while the recorder lives.
// onPause runs on the worker thread inside the pause, with the pause's length.
class Recorder : public TestServices {
public:
    Recorder()
    {
        SetWaitHandler([this](int ms) {
            std::function<void(int)> hook;
            {
                std::lock_guard lock(mutex_);
                pauses_.push_back(ms);
                hook = onPause;
            }
            if (hook)
                hook(ms);
        });
        SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon icon) {
            std::lock_guard lock(mutex_);
            boxes_.push_back({text, caption, icon});
        });
        TestPort().SetWait(ExchangeWait());
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder() { TestPort().SetWait({}); }

    std::vector<int> Pauses() const
    {
        std::lock_guard lock(mutex_);
        return pauses_;
    }
    std::vector<ShownBox> Boxes() const
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    void SetOnPause(std::function<void(int)> hook)
    {
        std::lock_guard lock(mutex_);
        onPause = std::move(hook);
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> pauses_;
    std::vector<ShownBox> boxes_;
    std::function<void(int)> onPause;
};
