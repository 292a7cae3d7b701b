#pragma once
// Serves simulated meters as USB devices 03EB:0210 to the distribution's real
// libusb 0.1 through umockdev: the library walks the emulated /dev/bus/usb,
// reads the descriptors from the device nodes and talks usbfs ioctls, which
// end up here and in the meter models. The process that makes the libusb
// calls must run with LD_PRELOAD=libumockdev-preload.so.0 (see SimulatedMeter.h
// for the in-process form, the tlm-sim harness for a child program). In the
// process that serves the bus, the transfers take the in-process lane
// (InProcessLane.h) unless TLM_SIM_LANE=socket.

#include "sim/MeterModel.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace tlmsim {

// A meter model shared between the thread that serves the transfers (the
// program's own in the lane, umockdev's through the socket) and the test that
// looks at what the meter received.
class SharedMeter {
public:
    explicit SharedMeter(Scenario scenario) : model_(std::move(scenario)) {}

    // Runs f on the model under the lock; f must not make libusb calls.
    template <class F>
    auto With(F&& f)
    {
        std::lock_guard lock(mutex_);
        return f(model_);
    }
    template <class F>
    auto With(F&& f) const
    {
        std::lock_guard lock(mutex_);
        return f(static_cast<const MeterModel&>(model_));
    }

    std::vector<Transfer> Transfers() const;
    std::vector<Request> Requests() const;
    std::vector<Payload> Payloads() const;
    int ScanCount() const;
    int Claims() const;
    std::array<std::uint8_t, 6> Clock() const;
    std::vector<std::uint8_t> MaterialTable() const;

private:
    mutable std::mutex mutex_;
    MeterModel model_;
};

// How a device present on the bus refuses to be used.
enum class Refusal {
    None,
    // As a node the user may not write: the library opens it read-only, and
    // setting the configuration, claiming the interface and every transfer
    // fail with EPERM.
    Permission,
    // Claimed by another program: claiming the interface fails with EBUSY.
    Busy,
};

// Whether this process runs under umockdev's preload (libusb calls made here
// then reach the emulated bus).
bool PreloadInThisProcess();

class UsbBus {
public:
    // An empty emulated bus 001, one at a time. The buses of a process share
    // its one umockdev testbed under $TMPDIR, made with the first bus (before
    // main under the preload) and kept to the process's end: a testbed made
    // or dropped sets or unsets UMOCKDEV_DIR, and the environment must not
    // change while the program's threads read it (the preload looks the
    // variable up in every file call they make). Children inherit it.
    UsbBus();
    // Unplugs the bus's devices: their nodes and sysfs entries go.
    ~UsbBus();
    UsbBus(const UsbBus&) = delete;
    UsbBus& operator=(const UsbBus&) = delete;

    // Plugs a meter in as the next device node /dev/bus/usb/001/NNN and
    // returns that path. Numbers are not reused within a process (the first
    // is 002): libusb 0.1 keeps what it read of a node whose name it saw
    // before, so a reused name would show another bus's device.
    std::string AddMeter(std::shared_ptr<SharedMeter> meter, Refusal refusal = Refusal::None);
    // A device of another kind on the same bus; the binding must pass it over.
    std::string AddForeignDevice(std::uint16_t vendor, std::uint16_t product);

    std::string RootDir() const;

    struct Device;

private:
    std::string AddDevice(std::unique_ptr<Device> device, std::uint16_t vendor, std::uint16_t product);
    void KeepBusFolder() const;

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<Device>> devices_;
};

} // namespace tlmsim
