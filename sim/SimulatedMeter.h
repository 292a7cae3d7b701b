#pragma once
// Test fixture: simulated meters on an emulated USB bus inside the test's own
// process, for the real binding and the real libusb 0.1. The test program must
// run under umockdev's preload; register it with tlm_add_sim_test() (CMake),
// which sets LD_PRELOAD=libumockdev-preload.so.0 and TMPDIR for it.
//
//   tlmsim::SimulatedMeter meter(tlmsim::ParseScenario(R"({"generation": "new"})"));
//   ... LibUSB.FindDevice(), BulkWrite/BulkRead ...
//   EXPECT_EQ(meter.Meter().Requests().size(), 2u);

#include "sim/Scenario.h"
#include "sim/UsbBus.h"

#include <memory>
#include <string>
#include <vector>

namespace tlmsim {

class SimulatedMeter {
public:
    // A bus with one meter.
    explicit SimulatedMeter(Scenario scenario, Refusal refusal = Refusal::None);
    explicit SimulatedMeter(Generation generation = Generation::New);
    static SimulatedMeter FromJson(const std::string& jsonText);
    static SimulatedMeter FromFile(const std::string& path);
    // A bus with no device at all.
    static SimulatedMeter EmptyBus();

    SimulatedMeter(SimulatedMeter&&) noexcept;
    SimulatedMeter& operator=(SimulatedMeter&&) noexcept;
    ~SimulatedMeter();

    // The meters in the order they were plugged in (0 the first).
    SharedMeter& Meter(int i = 0) const;
    int MeterCount() const { return static_cast<int>(meters_.size()); }
    const std::string& Node(int i = 0) const { return nodes_.at(i); }

    // Another meter on the same bus, on the next node number.
    SharedMeter& AddMeter(Scenario scenario, Refusal refusal = Refusal::None);
    // A meter present on the bus that cannot be used (see Refusal).
    SharedMeter& AddRefusingMeter(Scenario scenario, Refusal refusal = Refusal::Permission);
    std::string AddForeignDevice(std::uint16_t vendor, std::uint16_t product);

    UsbBus& Bus() const { return *bus_; }

    // True when this process runs under umockdev's preload.
    static bool UnderPreload();

private:
    SimulatedMeter(std::nullptr_t);

    std::unique_ptr<UsbBus> bus_;
    std::vector<std::shared_ptr<SharedMeter>> meters_;
    std::vector<std::string> nodes_;
};

} // namespace tlmsim
