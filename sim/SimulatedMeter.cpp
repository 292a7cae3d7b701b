/*
 * Builds the test fixture: every constructor first runs the private one, which refuses to work
 * outside umockdev's preload and makes an empty emulated bus, then plugs in one meter from a given
 * scenario, a generation's default, JSON text or a file. Meters and their nodes are kept in two
 * parallel lists in plug-in order, so Meter(i) and Node(i) name the same device.
 */
#include "sim/SimulatedMeter.h"

#include <stdexcept>

namespace tlmsim {

SimulatedMeter::SimulatedMeter(std::nullptr_t)
{
    if (!UnderPreload())
        throw std::runtime_error("the simulated meter needs umockdev's preload: run the test through "
                                 "tlm_add_sim_test(), umockdev-wrapper or LD_PRELOAD=libumockdev-preload.so.0");
    bus_ = std::make_unique<UsbBus>();
}

SimulatedMeter::SimulatedMeter(Scenario scenario, Refusal refusal) : SimulatedMeter(nullptr)
{
    AddMeter(std::move(scenario), refusal);
}

SimulatedMeter::SimulatedMeter(Generation generation) : SimulatedMeter(DefaultScenario(generation))
{}

SimulatedMeter SimulatedMeter::FromJson(const std::string& jsonText)
{
    return SimulatedMeter(ParseScenario(jsonText));
}

SimulatedMeter SimulatedMeter::FromFile(const std::string& path)
{
    return SimulatedMeter(LoadScenario(path));
}

SimulatedMeter SimulatedMeter::EmptyBus()
{
    return SimulatedMeter(nullptr);
}

SimulatedMeter::SimulatedMeter(SimulatedMeter&&) noexcept = default;
SimulatedMeter& SimulatedMeter::operator=(SimulatedMeter&&) noexcept = default;
SimulatedMeter::~SimulatedMeter() = default;

SharedMeter& SimulatedMeter::Meter(int i) const
{
    // at() throws std::out_of_range past the plugged meters, e.g. Meter(1) with one meter.
    return *meters_.at(i);
}

SharedMeter& SimulatedMeter::AddMeter(Scenario scenario, Refusal refusal)
{
    auto meter = std::make_shared<SharedMeter>(std::move(scenario));
    // If the bus throws here, neither list grows, so both stay aligned.
    nodes_.push_back(bus_->AddMeter(meter, refusal));
    meters_.push_back(meter);
    return *meter;
}

SharedMeter& SimulatedMeter::AddRefusingMeter(Scenario scenario, Refusal refusal)
{
    // Same path as AddMeter; only the default refusal differs.
    return AddMeter(std::move(scenario), refusal);
}

std::string SimulatedMeter::AddForeignDevice(std::uint16_t vendor, std::uint16_t product)
{
    // A foreign device gets a node but no entry in meters_ or nodes_, so indexes of Meter and Node
    // count meters only.
    return bus_->AddForeignDevice(vendor, product);
}

bool SimulatedMeter::UnderPreload()
{
    return PreloadInThisProcess();
}

} // namespace tlmsim
