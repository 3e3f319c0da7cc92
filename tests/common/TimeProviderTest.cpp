/*
 * Checks that both time providers read the simulated world's clock. The absolute one starts at the
 * configured epoch and the relative one at zero, and advancing 12.5 seconds moves each of them by
 * that much.
 */
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "OrvaneCommon/TimeProviderRelative.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

TEST(TimeProviderTest, TheSimulatedClockDrivesBothProviders) {
    platform::sim::World::Options options;
    options.epochSeconds = 1700000000.0;
    platform::sim::World world(options);
    orvane::TimeProviderAbsolute absolute;
    orvane::TimeProviderRelative relative;
    EXPECT_DOUBLE_EQ(absolute.getTime(), 1700000000.0);
    EXPECT_DOUBLE_EQ(relative.getTime(), 0.0);
    world.advance(12.5);
    EXPECT_DOUBLE_EQ(absolute.getTime(), 1700000012.5);
    EXPECT_DOUBLE_EQ(relative.getTime(), 12.5);
}

} // namespace

} // namespace ORVANE_UNITY_ID
