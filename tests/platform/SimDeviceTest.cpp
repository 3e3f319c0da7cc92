/*
 * Tests the simulated device. Scripted setters update the reported values and notify registered
 * observers once per actual change, and only while they are registered. The device starts as a
 * connected phone on Wi-Fi with a fixed vendor identifier, a settable system version and no radio
 * technology. Its Wi-Fi switch changes without notices and leaves the network path alone.
 */
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::BatteryState;
using platform::DeviceChange;
using platform::NetworkPath;

TEST(SimDeviceTest, ScriptedChangesReachTheObserversOnceEachAndOnlyWhileAdded) {
    platform::sim::World world;
    auto& device = world.device();
    ASSERT_EQ(world.services()->device.get(), &device);
    std::vector<DeviceChange> seen;
    // The returned id is nonzero and is the handle removeChangeObserver takes later.
    const auto id = device.addChangeObserver([&](DeviceChange change) { seen.push_back(change); });
    EXPECT_NE(id, 0u);

    // Only a real change notifies, so the repeated value is silent. Path, radio technology and
    // connectivity each report as DeviceChange::network, which gives three network entries.
    device.setAirplaneMode(true);
    device.setAirplaneMode(true); // no change, no notice
    device.setBattery(0.5, BatteryState::charging);
    device.setNetworkPath(NetworkPath::cellular);
    device.setRadioAccessTechnology("CTRadioAccessTechnologyLTE");
    device.setConnectedToNetwork(false);
    EXPECT_EQ(seen, (std::vector{DeviceChange::airplaneMode, DeviceChange::battery, DeviceChange::network,
                                 DeviceChange::network, DeviceChange::network}));

    EXPECT_TRUE(device.isAirplaneModeActive());
    EXPECT_EQ(device.batteryLevel(), 0.5);
    EXPECT_EQ(device.batteryState(), BatteryState::charging);
    // The connected flag is stored apart from the path, and setting the path again marks the
    // device connected.
    EXPECT_FALSE(device.isConnectedToNetwork()); // disagrees with the path until the path is set again
    EXPECT_EQ(device.networkPath(), NetworkPath::cellular);
    EXPECT_EQ(device.radioAccessTechnology(), "CTRadioAccessTechnologyLTE");
    device.setNetworkPath(NetworkPath::cellular);
    EXPECT_TRUE(device.isConnectedToNetwork());

    device.removeChangeObserver(id);
    seen.clear();
    device.setAirplaneMode(false);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(device.observerCount(), 0u);
}

TEST(SimDeviceTest, StartsAsAConnectedPhoneWithAFixedIdentifier) {
    platform::sim::World world;
    auto& device = world.device();
    ASSERT_TRUE(device.identifierForVendor().has_value());
    EXPECT_EQ(device.identifierForVendor()->uuidString(), platform::sim::SimDevice::defaultIdentifierForVendor);
    // The default version is at least 12 and below 14.0.1.
    EXPECT_TRUE(device.systemVersion().isAtLeast(12));
    EXPECT_FALSE(device.systemVersion().isAtLeast(14, 0, 1));
    EXPECT_TRUE(device.isConnectedToNetwork());
    EXPECT_EQ(device.networkPath(), NetworkPath::wifi);
    EXPECT_FALSE(device.radioAccessTechnology().has_value());
    // A missing vendor identifier is scriptable, and a new version changes what isAtLeast answers.
    device.setIdentifierForVendor(std::nullopt);
    device.setSystemVersion({11, 4, 0});
    EXPECT_FALSE(device.identifierForVendor().has_value());
    EXPECT_FALSE(device.systemVersion().isAtLeast(12));
    EXPECT_TRUE(device.systemVersion().isAtLeast(11, 4));
}

} // namespace

namespace {

TEST(SimDeviceTest, TheWifiSwitchIsScriptedWithoutNoticeOrEffectOnThePath) {
    platform::sim::World world;
    auto& device = world.device();
    std::size_t notices = 0;
    device.addChangeObserver([&](DeviceChange) { ++notices; });
    EXPECT_TRUE(device.isWifiEnabled());
    // Turning Wi-Fi off sends no notice and leaves the path at wifi.
    device.setWifiEnabled(false);
    EXPECT_FALSE(device.isWifiEnabled());
    EXPECT_EQ(device.networkPath(), NetworkPath::wifi);
    EXPECT_EQ(notices, 0u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
