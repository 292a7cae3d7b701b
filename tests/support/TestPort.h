#pragma once
// The port the exchange tests start their operations through, as a window's
// owner would: fresh for every test (ResetTestPort), as at a program's
// start. Whether any exchange is still alive, whichever port started it.

#include "link/ExchangeWorker.h"
#include "link/MeterPort.h"
#include "platform/WorkerThread.h"

#include <memory>
#include <optional>
#include <vector>

// What the exchanges a test started handed over, in order (StartWithWidgets).
struct ExchangeRecord {
    std::vector<Outcome> Outcomes;
    std::optional<MaterialTableBytes> GivenTable;
};

inline ExchangeRecord& Recorded()
{
    static ExchangeRecord record;
    return record;
}

// The last outcome of its kind, or nullptr.
template <class Kind>
const Kind* LastOutcome()
{
    const auto& outcomes = Recorded().Outcomes;
    for (auto it = outcomes.rbegin(); it != outcomes.rend(); ++it)
        if (const auto* found = std::get_if<Kind>(&*it))
            return found;
    return nullptr;
}

inline std::unique_ptr<MeterPort>& TestPortSlot()
{
    static std::unique_ptr<MeterPort> port = std::make_unique<MeterPort>();
    return port;
}

inline MeterPort& TestPort()
{
    return *TestPortSlot();
}

// A worker still running keeps what it shares with the old port; the new
// port pauses as the old one did (the test's wait), with the system clock.
inline void ResetTestPort()
{
    auto fresh = std::make_unique<MeterPort>();
    fresh->SetWait(TestPortSlot()->Memory()->CurrentWait());
    TestPortSlot() = std::move(fresh);
    Recorded() = {};
}

// Workers are counted from their creation (before their thread starts) to
// the end of their thread.
inline bool ExchangeIsRunning()
{
    return TThread::UnfinishedCount() > 0;
}
