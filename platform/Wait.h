#pragma once
// Every pause of an exchange goes through the wait of the port that started
// it (link/MeterPort.h), so tests can record the pauses instead of sleeping
// through them.

#include <functional>

using WaitHandler = std::function<void(int milliseconds)>;

// The pause: handler when there is one, else a sleep of that length.
void Wait(const WaitHandler& handler, int milliseconds);
