/*
 * Tests device helpers on the simulated World and on a Linux device: DeviceUtils' airplane flag
 * and version gates, DeviceChangeFollower's subscription, BatteryUtils' percent and charging
 * codes, and the radio access technology names with their connectivity types. DeviceUtils and
 * BatteryUtils are called statically and read whichever platform is current, so each test's World
 * or installed Services decides what they see.
 */
#include "OrvaneCommon/BatteryUtils.hpp"
#include "OrvaneCommon/DeviceChangeFollower.hpp"
#include "OrvaneCommon/DeviceUtils.hpp"
#include "OrvaneCommon/RadioAccessTechnology.hpp"
#include "platform/Platform.hpp"
#include "platform/linux/LinuxDevice.hpp"
#include "platform/sim/World.hpp"
#include "support/ChildProcess.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::BatteryUtils;
using orvane::ConnectivityType;
using orvane::DeviceUtils;

TEST(DeviceUtilsTest, TheAirplaneFlagFollowsTheDeviceNoticesWithoutAskingTheDevicePerRead) {
    platform::sim::World world;
    world.device().setAirplaneMode(true);
    // After monitoring starts, reads come from a kept flag: ten reads leave the device's read
    // count where it was.
    DeviceUtils::startAirplaneModeMonitoring();
    EXPECT_TRUE(DeviceUtils::isAirplaneModeActive());
    const auto reads = world.device().airplaneModeReads();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(DeviceUtils::isAirplaneModeActive());
    EXPECT_EQ(world.device().airplaneModeReads(), reads);

    // The device's change notice alone updates the flag, with no new call from the test.
    world.device().setAirplaneMode(false);
    EXPECT_FALSE(DeviceUtils::isAirplaneModeActive());
    DeviceUtils::startAirplaneModeMonitoring(); // again: still one observer
    EXPECT_EQ(world.device().observerCount(), 1u);

    platform::sim::World next; // a new platform: the flag follows its device
    next.device().setAirplaneMode(true);
    // No new start call is made, yet the flag follows the new World's device.
    EXPECT_TRUE(DeviceUtils::isAirplaneModeActive());
    next.device().setAirplaneMode(false);
    EXPECT_FALSE(DeviceUtils::isAirplaneModeActive());
}

// The device a follower subscribes to is the host's, or the Linux device with
// the host's seams, which reads the network interfaces when its first
// observer comes: it may wait for a thread of its own that forks.
TEST(DeviceChangeFollowerTest, TheDeviceItSubscribesToMayWaitForAThreadThatForks) {
    platform::sim::World world;
    testsupport::TemporaryFolder sysfs{"orvane-follower"};
    std::atomic<int> reads{0};
    std::atomic<int> forkedInTime{0};
    // The Services are copied from the World's and only the device is replaced: a Linux device
    // over a temporary sysfs folder whose interface reader counts reads and forks from another
    // thread within 10 s.
    auto services = std::make_shared<platform::Services>(*world.services());
    services->device =
        platform::linuxos::LinuxDevice::create({.files = services->files,
                                                .sysfsRoot = sysfs.path(),
                                                .interfaces =
                                                    [&] {
                                                        ++reads;
                                                        if (testsupport::forkOnAnotherThread(std::chrono::seconds(10)))
                                                            ++forkedInTime;
                                                        return std::vector<platform::linuxos::NetworkInterface>{};
                                                    },
                                                .runner = services->runners->createSerialRunner("device"),
                                                .warn = [](const std::string&) {}});
    // Installing makes these Services the current platform, so the follower subscribes to the
    // Linux device.
    platform::install(services);
    int refreshes = 0;
    {
        orvane::DeviceChangeFollower follower(platform::DeviceChange::network,
                                              [&](platform::Device* device) { refreshes += device ? 1 : 0; });
        follower.follow();
    }
    EXPECT_EQ(refreshes, 1);
    EXPECT_GE(reads.load(), 1);
    // The follower refreshed once before its scope ended, and each interface read completed its
    // fork within the limit.
    EXPECT_EQ(forkedInTime.load(), reads.load()) << "a fork waited for the subscription";
}

TEST(DeviceUtilsTest, SystemVersionGates) {
    platform::sim::World world;
    // 12.0.0 is at least 12 but not at least 12.1; 11.4.0 is not at least 12.
    world.device().setSystemVersion({12, 0, 0});
    EXPECT_TRUE(DeviceUtils::isSystemVersionAtLeast(12));
    EXPECT_FALSE(DeviceUtils::isSystemVersionAtLeast(12, 1));
    world.device().setSystemVersion({11, 4, 0});
    EXPECT_FALSE(DeviceUtils::isSystemVersionAtLeast(12));
}

TEST(BatteryUtilsTest, LevelInPercentAndChargingStatusFollowTheDevice) {
    platform::sim::World world;
    world.device().setBattery(0.456, platform::BatteryState::charging);
    // The level 0.456 becomes 46 percent, so it is rounded, not truncated to 45.
    EXPECT_EQ(BatteryUtils::getCurrentLevel(), 46);
    EXPECT_EQ(BatteryUtils::getChargingStatus(), 2);
    const struct {
        std::optional<double> level;
        platform::BatteryState state;
        int percent;
        int status;
    } cases[] = {{1.0, platform::BatteryState::full, 100, 3},
                 {0.2, platform::BatteryState::unplugged, 20, 1},
                 {std::nullopt, platform::BatteryState::unknown, -1, 0},
                 {1.5, platform::BatteryState::unknown, -1, 0}};
    // A missing level and one above 1.0 both give -1, and the unknown state gives status 0.
    for (const auto& c : cases) {
        world.device().setBattery(c.level, c.state);
        EXPECT_EQ(BatteryUtils::getCurrentLevel(), c.percent);
        EXPECT_EQ(BatteryUtils::getChargingStatus(), c.status);
    }
}

TEST(RadioAccessTechnologyTest, ElevenNamesMapTo2G3GAnd4G) {
    const struct {
        const char* name;
        ConnectivityType type;
    } cases[] = {{"CTRadioAccessTechnologyGPRS", ConnectivityType::mobile2G},
                 {"CTRadioAccessTechnologyEdge", ConnectivityType::mobile2G},
                 {"CTRadioAccessTechnologyCDMA1x", ConnectivityType::mobile2G},
                 {"CTRadioAccessTechnologyeHRPD", ConnectivityType::mobile3G},
                 {"CTRadioAccessTechnologyHSDPA", ConnectivityType::mobile3G},
                 {"CTRadioAccessTechnologyHSUPA", ConnectivityType::mobile3G},
                 {"CTRadioAccessTechnologyCDMAEVDORev0", ConnectivityType::mobile3G},
                 {"CTRadioAccessTechnologyCDMAEVDORevA", ConnectivityType::mobile3G},
                 {"CTRadioAccessTechnologyCDMAEVDORevB", ConnectivityType::mobile3G},
                 {"CTRadioAccessTechnologyWCDMA", ConnectivityType::mobile3G},
                 {"CTRadioAccessTechnologyLTE", ConnectivityType::mobile4G}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name maps to a technology and back to the same text.
        const auto technology = orvane::radioAccessTechnologyFromRawValue(c.name);
        ASSERT_TRUE(technology.has_value());
        EXPECT_EQ(orvane::rawValue(*technology), c.name);
        EXPECT_EQ(orvane::connectivityType(*technology), c.type);
    }
    // The record codes are the positions minus 1.
    EXPECT_EQ(orvane::position(ConnectivityType::mobile2G) - 1, 1);
    EXPECT_EQ(orvane::position(ConnectivityType::mobile3G) - 1, 2);
    EXPECT_EQ(orvane::position(ConnectivityType::mobile4G) - 1, 3);
    // Matching is exact: an unlisted name, a name differing only in case, and the empty string
    // give none.
    for (const char* other : {"CTRadioAccessTechnologyNR", "CTRadioAccessTechnologylte", ""}) {
        EXPECT_FALSE(orvane::radioAccessTechnologyFromRawValue(other).has_value()) << other;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
