#include "VayloConnection/Reach.hpp"
#include "VayloConnection/Reachability.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

namespace {

using platform::NetworkPath;
using vaylo::ReachStatus;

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
    EXPECT_EQ(static_cast<int>(ReachStatus::cellular), 0);
    EXPECT_EQ(static_cast<int>(ReachStatus::unknown), 3);
}

} // namespace
