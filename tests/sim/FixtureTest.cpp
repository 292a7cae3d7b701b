#include "sim/SimulatedMeter.h"

#include <gtest/gtest.h>

#include <stdexcept>

// This program runs without umockdev's preload: the fixture must say so
// instead of serving a bus nobody can see.
TEST(SimulatedMeterFixture, RefusesToStartWithoutThePreload)
{
    ASSERT_FALSE(tlmsim::SimulatedMeter::UnderPreload());
    EXPECT_THROW(tlmsim::SimulatedMeter meter(tlmsim::Generation::Old), std::runtime_error);
}
