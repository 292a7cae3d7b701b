#pragma once
// The meter as one owner's resource. An owner (the main window, which lends
// it to the windows it opens; tlm-cli) starts every exchange through its
// port, and the port lets one run at a time. It also keeps what exchanges
// learn that outlives them: the firmware generation as the last connection
// set it and the materials' names as last read, which the next exchange
// starts from.

#include "link/ExchangeObserver.h"
#include "link/Records.h"
#include "platform/Wait.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class BMTreadUSB;

// What a port shares with its running exchange, which may outlive the port
// (a write runs to its end after its window has gone): how it pauses and
// where a clock set takes the PC's time from, besides what exchanges learn.
class MeterPortMemory {
public:
    MeterPortMemory() : names_(InitialMaterialNames()) {}

    bool ExchangeIsRunning() const;
    // Counts an exchange in; false when one is running already.
    bool BeginExchange();
    void EndExchange();

    std::uint8_t NewGeneration() const;
    void SetNewGeneration(std::uint8_t generation);
    MaterialNameTable MaterialNames() const;
    void SetMaterialNames(const MaterialNameTable& names);

    // Every pause of the exchange: the wait set, else a sleep.
    void Pause(int milliseconds) const;
    void SetWait(WaitHandler wait);
    WaitHandler CurrentWait() const;
    // The PC's time for a clock set: the source set, else the system clock.
    QDateTime Now() const;
    void SetClock(std::function<QDateTime()> clock);

private:
    mutable std::mutex mutex_;
    int running_ = 0;
    std::uint8_t newGeneration_ = 0;
    MaterialNameTable names_;
    WaitHandler wait_;
    std::function<QDateTime()> clock_;
};

class MeterPort {
public:
    MeterPort();
    MeterPort(const MeterPort&) = delete;
    MeterPort& operator=(const MeterPort&) = delete;

    // Starts operation with a new worker that tells observer (nullptr for
    // none). The worker runs once the event loop turns and frees itself when
    // done; the returned pointer is for a window that follows it (keep it in
    // a QPointer). nullptr when an exchange of this port is still running.
    BMTreadUSB* Start(Operation operation, ExchangeObserver* observer);

    // One exchange at a time: whichever window would start the next.
    bool ExchangeIsRunning() const { return memory_->ExchangeIsRunning(); }

    // 1 when the last connection found a meter of the new generation; 0
    // before any.
    std::uint8_t NewGeneration() const { return memory_->NewGeneration(); }
    // As a connection sets it (a test that lays windows out for a meter).
    void SetNewGeneration(std::uint8_t generation) { memory_->SetNewGeneration(generation); }
    // As last read from the meter ("Объект 1" ... before any read).
    MaterialNameTable MaterialNames() const { return memory_->MaterialNames(); }

    // How this port's exchanges pause (tests record the pauses instead of
    // sleeping; an empty wait sleeps), from now on, running ones included.
    void SetWait(WaitHandler wait) { memory_->SetWait(std::move(wait)); }
    // Where a clock set takes the PC's time from (tests give a fixed one; an
    // empty source is the system clock).
    void SetClock(std::function<QDateTime()> clock) { memory_->SetClock(std::move(clock)); }
    // What a worker made beside the port (a test's) shares with it.
    const std::shared_ptr<MeterPortMemory>& Memory() const { return memory_; }

private:
    std::shared_ptr<MeterPortMemory> memory_;
};
