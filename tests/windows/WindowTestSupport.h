#pragma once
// What the window tests share: an event loop to wait in, the exchange's pauses
// skipped, message boxes recorded, a fresh port for the exchanges.

#include "link/ExchangeWorker.h"
#include "link/LibUSB.h"
#include "platform/Locale.h"
#include "platform/PlatformServices.h"
#include "texts/MainTexts.h"
#include "texts/WorkerTexts.h"

// RunUntil and ShownBox, shared with the worker tests.
#include "tests/support/FormatsScope.h"
#include "tests/support/QuestionScript.h"
#include "tests/support/Recorder.h"
#include "tests/support/TestPort.h"

#include <QString>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

inline bool RunToExchangeEnd(int timeoutMs = 60000)
{
    return RunUntil([] { return !ExchangeIsRunning(); }, timeoutMs);
}

// Pauses are skipped, not slept (the test port's and those of the windows
// made with Services()); boxes are recorded, not shown.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lang = 0;
        ResetTestPort();
        Formats().DecimalSeparator = QLatin1Char(',');
        services_.SetWaitHandler([](int) {});
        TestPort().SetWait(services_.ExchangeWait());
        services_.SetMessageBoxHandler([this](const QString& text, const QString& caption, MessageIcon icon) {
            std::lock_guard lock(mutex_);
            boxes_.push_back({text, caption, icon});
        });
    }
    void TearDown() override
    {
        EXPECT_TRUE(RunToExchangeEnd(10000));
        EXPECT_FALSE(LibUSB.IsDeviceOpen()) << "every operation closes the meter";
        TestPort().SetWait({});
        Lang = 0;
    }

    // What the test's windows are made with.
    PlatformServices& Services() { return services_; }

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
    TestServices services_;
    FormatsScope formats_; // puts the regional formats back
    mutable std::mutex mutex_;
    std::vector<ShownBox> boxes_;
};
