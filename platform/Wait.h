#pragma once
// Every pause of an exchange goes through Wait, so tests can record the pauses
// instead of sleeping through them.

#include <functional>

void Wait(int milliseconds);

using WaitHandler = std::function<void(int milliseconds)>;
// Replaces the pause for the whole process; an empty handler restores sleeping.
void SetWaitHandler(WaitHandler handler);
