/*
 * Pauses through the handler when one is set, otherwise sleeps the calling thread.
 */
#include "platform/Wait.h"

#include <chrono>
#include <thread>

void Wait(const WaitHandler& handler, int milliseconds)
{
    if (handler)
        handler(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
