/*
 * Checks that the reachability readers report the simulated device's network path, and that they
 * follow the device's change notices instead of reading the device on each call. Each
 * platform::sim::World installs a device whose path the test sets. The test then reads both
 * Reach().currentStatus() and Reachability::isConnectedToNetwork(). The device's read counter
 * shows whether a reader went back to the device.
 */
#include "VayloConnection/Reach.hpp"
#include "VayloConnection/Reachability.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using platform::NetworkPath;
using vaylo::ReachStatus;

// Only notReachable counts as disconnected; an unknown path still reads as connected.
TEST(ReachTest, AnswersTheInstalledDevicesPath) {
    const struct {
        NetworkPath path;
        bool connected;
        ReachStatus status;
    } cases[] = {{NetworkPath::wifi, true, ReachStatus::wifi},
                 {NetworkPath::cellular, true, ReachStatus::cellular},
                 {NetworkPath::notReachable, false, ReachStatus::notReachable},
                 {NetworkPath::unknown, true, ReachStatus::unknown}};
    platform::sim::World world;
    for (const auto& c : cases) {
        world.device().setNetworkPath(c.path);
        EXPECT_EQ(vaylo::Reachability::isConnectedToNetwork(), c.connected);
        EXPECT_EQ(vaylo::Reach().currentStatus(), c.status);
    }
    // Pins the enumerators' integer values: cellular is 0 and unknown is 3.
    EXPECT_EQ(static_cast<int>(ReachStatus::cellular), 0);
    EXPECT_EQ(static_cast<int>(ReachStatus::unknown), 3);
}

TEST(ReachTest, ReadersFollowTheDevicesNoticesInsteadOfAskingItEachTime) {
    platform::sim::World world;
    world.device().setNetworkPath(NetworkPath::cellular);
    EXPECT_EQ(vaylo::Reach().currentStatus(), ReachStatus::cellular);
    // The device reads taken after the first answer; the 100 rounds of both readers below must
    // leave this count unchanged, so they answer from state kept since the last notice.
    const auto reads = world.device().networkReads();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(vaylo::Reach().currentStatus(), ReachStatus::cellular);
        EXPECT_TRUE(vaylo::Reachability::isConnectedToNetwork());
    }
    EXPECT_EQ(world.device().networkReads(), reads);

    // A change reaches the readers through its notice.
    world.device().setConnectedToNetwork(false);
    // With the path still cellular, the connected flag alone turns the answer false; setting wifi
    // next turns it true again.
    EXPECT_FALSE(vaylo::Reachability::isConnectedToNetwork());
    world.device().setNetworkPath(NetworkPath::wifi);
    EXPECT_EQ(vaylo::Reach().currentStatus(), ReachStatus::wifi);
    EXPECT_TRUE(vaylo::Reachability::isConnectedToNetwork());

    // A new world's device is followed from its first read.
    platform::sim::World next;
    // The second World installs a fresh device, so the readers must switch to it and not keep the
    // first world's wifi.
    next.device().setNetworkPath(NetworkPath::notReachable);
    EXPECT_EQ(vaylo::Reach().currentStatus(), ReachStatus::notReachable);
    EXPECT_FALSE(vaylo::Reachability::isConnectedToNetwork());
}

} // namespace

} // namespace ORVANE_UNITY_ID
