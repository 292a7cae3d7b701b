/*
 * MeterPortMemory holds what a port and its workers share under one mutex: the count of running
 * exchanges, the firmware generation, material names, a wait handler and a clock. Start admits one
 * exchange at a time through BeginExchange, then creates a worker that holds the same memory and
 * attaches the observer.
 */
#include "link/MeterPort.h"

#include "link/ExchangeWorker.h"

bool MeterPortMemory::ExchangeIsRunning() const
{
    std::lock_guard lock(mutex_);
    return running_ > 0;
}

bool MeterPortMemory::BeginExchange()
{
    std::lock_guard lock(mutex_);
    // While one exchange runs, a second BeginExchange returns false and Start returns nullptr
    // without creating a worker.
    if (running_ > 0)
        return false;
    ++running_;
    return true;
}

void MeterPortMemory::EndExchange()
{
    std::lock_guard lock(mutex_);
    --running_;
}

std::uint8_t MeterPortMemory::NewGeneration() const
{
    std::lock_guard lock(mutex_);
    return newGeneration_;
}

void MeterPortMemory::SetNewGeneration(std::uint8_t generation)
{
    std::lock_guard lock(mutex_);
    newGeneration_ = generation;
}

MaterialNameTable MeterPortMemory::MaterialNames() const
{
    std::lock_guard lock(mutex_);
    return names_;
}

void MeterPortMemory::SetMaterialNames(const MaterialNameTable& names)
{
    std::lock_guard lock(mutex_);
    names_ = names;
}

void MeterPortMemory::Pause(int milliseconds) const
{
    Wait(CurrentWait(), milliseconds);
}

void MeterPortMemory::SetWait(WaitHandler wait)
{
    std::lock_guard lock(mutex_);
    wait_ = std::move(wait);
}

WaitHandler MeterPortMemory::CurrentWait() const
{
    std::lock_guard lock(mutex_);
    return wait_;
}

QDateTime MeterPortMemory::Now() const
{
    // The clock is copied under the lock and called after the lock is released, so a slow clock
    // never holds up the other accessors. An empty clock means the system time is used.
    std::function<QDateTime()> clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

void MeterPortMemory::SetClock(std::function<QDateTime()> clock)
{
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

MeterPort::MeterPort() : memory_(std::make_shared<MeterPortMemory>())
{}

BMTreadUSB* MeterPort::Start(Operation operation, ExchangeObserver* observer)
{
    if (!memory_->BeginExchange())
        return nullptr;
    // The worker shares memory_ through the shared_ptr, so the memory stays alive as long as the
    // worker keeps its copy.
    auto* worker = new BMTreadUSB(operation, memory_);
    worker->Attach(observer);
    return worker;
}
