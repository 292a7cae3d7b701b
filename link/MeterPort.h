#pragma once
// The meter as one owner's resource. An owner (the main window, which lends
// it to the windows it opens; tlm-cli) starts every exchange through its
// port, and the port lets one run at a time. It also keeps what exchanges
// learn that outlives them: the firmware generation as the last connection
// set it and the materials' names as last read, which the next exchange
// starts from.

#include "link/ExchangeObserver.h"
#include "link/Records.h"

#include <cstdint>
#include <memory>
#include <mutex>

class BMTreadUSB;

// What a port shares with its running exchange, which may outlive the port
// (a write runs to its end after its window has gone).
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

private:
    mutable std::mutex mutex_;
    int running_ = 0;
    std::uint8_t newGeneration_ = 0;
    MaterialNameTable names_;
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

private:
    std::shared_ptr<MeterPortMemory> memory_;
};
