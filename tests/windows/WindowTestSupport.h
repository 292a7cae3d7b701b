#pragma once
// What the window tests share: an event loop to wait in, the exchange's pauses
// skipped, message boxes recorded, the shared exchange values reset.

#include "Globals.h"
#include "LibUSB.h"
#include "Locale.h"
#include "MainTexts.h"
#include "MessageBox.h"
#include "Unit2.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

// Serves the UI thread's events until done() holds; false on timeout.
template <class Done>
bool RunUntil(Done done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

inline bool RunToExchangeEnd(int timeoutMs = 60000)
{
    return RunUntil([] { return !ExchangeIsRunning(); }, timeoutMs);
}

struct ShownBox {
    QString Text;
    QString Caption;
    MessageIcon Icon;
};

// Pauses are counted, not slept; boxes are recorded, not shown.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lang = 0;
        NewGeneration = 0;
        CancelRequested = 0;
        LinkStatus = 0;
        ResetMaterialNames();
        savedFormats_ = Formats();
        Formats().DecimalSeparator = QLatin1Char(',');
        SetWaitHandler([](int) {});
        SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon icon) {
            std::lock_guard lock(mutex_);
            boxes_.push_back({text, caption, icon});
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(RunToExchangeEnd(10000));
        EXPECT_FALSE(LibUSB.IsDeviceOpen()) << "every operation closes the meter";
        SetWaitHandler({});
        SetMessageBoxHandler({});
        Formats() = savedFormats_;
        Lang = 0;
    }

    std::vector<ShownBox> Boxes() const
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    void ForgetBoxes()
    {
        std::lock_guard lock(mutex_);
        boxes_.clear();
    }

private:
    FormatSettings savedFormats_;
    mutable std::mutex mutex_;
    std::vector<ShownBox> boxes_;
};
