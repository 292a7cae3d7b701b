#include "sim/InProcessLane.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <vector>

namespace tlmsim {
namespace {

struct Entry {
    dev_t device;
    ino_t inode;
    LaneDevice* served;
};

// The lane's table is one for the whole process on purpose: it stands in for
// the C library's ioctl, which every thread of the process calls.
std::shared_mutex& Mutex()
{
    static std::shared_mutex mutex;
    return mutex;
}
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}
// Spares every other ioctl of the process a lock while no device is in the lane.
std::atomic<int> entryCount{0};
std::atomic<long> servedCount{0};

// umockdev wraps the stat family for the nodes it emulates; the file's own
// identity is what the lane goes by, so the kernel is asked directly.
bool Identity(int fd, struct stat* info)
{
    return syscall(SYS_newfstatat, fd, "", info, AT_EMPTY_PATH) == 0;
}

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction NextIoctl()
{
    static const auto next = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    return next;
}

// Serves the request when fd is open on a node of the lane.
bool ServeInLane(int fd, unsigned long request, void* arg, int* result)
{
    if (entryCount.load(std::memory_order_acquire) == 0)
        return false;
    struct stat info;
    if (!Identity(fd, &info))
        return false;
    std::shared_lock lock(Mutex());
    for (const Entry& entry : Entries())
        if (entry.device == info.st_dev && entry.inode == info.st_ino) {
            if (!entry.served->Serve(fd, request, arg, result))
                return false;
            servedCount.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    return false;
}

} // namespace

bool InProcessLaneWanted()
{
    const char* lane = std::getenv("TLM_SIM_LANE");
    return !lane || std::strcmp(lane, "socket") != 0;
}

long LaneServedCount()
{
    return servedCount.load(std::memory_order_relaxed);
}

void EnterLane(const std::string& nodeFile, LaneDevice* device)
{
    struct stat info;
    if (stat(nodeFile.c_str(), &info) != 0)
        throw std::runtime_error("cannot find the device node " + nodeFile);
    std::unique_lock lock(Mutex());
    Entries().push_back({info.st_dev, info.st_ino, device});
    entryCount.store(static_cast<int>(Entries().size()), std::memory_order_release);
}

void LeaveLane(LaneDevice* device)
{
    std::unique_lock lock(Mutex());
    auto& entries = Entries();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [device](const Entry& entry) { return entry.served == device; }),
        entries.end());
    entryCount.store(static_cast<int>(entries.size()), std::memory_order_release);
}

} // namespace tlmsim

// Programs that link the simulator export this ioctl (see sim/CMakeLists.txt),
// so it comes before umockdev's preload and the C library when libusb asks for
// ioctl; anything the lane does not serve goes on to them unchanged.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list list;
    va_start(list, request);
    void* arg = va_arg(list, void*);
    va_end(list);
    int result = 0;
    if (tlmsim::ServeInLane(fd, request, arg, &result))
        return result;
    const tlmsim::IoctlFunction next = tlmsim::NextIoctl();
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, request, arg);
}
