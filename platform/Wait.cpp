#include "platform/Wait.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
std::mutex handlerMutex;
WaitHandler& Handler()
{
    static WaitHandler handler;
    return handler;
}
} // namespace

void Wait(int milliseconds)
{
    WaitHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = Handler();
    }
    if (handler)
        handler(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetWaitHandler(WaitHandler handler)
{
    std::lock_guard lock(handlerMutex);
    Handler() = std::move(handler);
}
