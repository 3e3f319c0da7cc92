/*
 * Tests the permission, Wi-Fi and Bluetooth helpers against the simulated platform world. Each
 * test builds a platform::sim::World, whose installed services are what the helpers consult.
 * ScopedServices swaps in a copy with one service removed, to cover platforms that lack it.
 * Notification status arrives as a pending promise that settles when the world's queues run, while
 * location texts are mapped directly. The Bluetooth dispatcher follows the radio once created and
 * relays mapped states to its delegates.
 */
#include "OrvaneCommon/BluetoothDispatcher.hpp"
#include "OrvaneCommon/PermissionHelper.hpp"
#include "OrvaneCommon/WifiUtils.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::BluetoothState;
using orvane::PermissionHelper;
using platform::NotificationAuthorizationStatus;

// Installs a copy of `world`'s services with a change, for the life of the
// object, then puts the world back.
class ScopedServices {
public:
    template <class Change>
    ScopedServices(const platform::sim::World& world, Change change) : world_(world) {
        // Changing a copy leaves the world's own services untouched, so the destructor can
        // reinstall them unchanged.
        auto services = std::make_shared<platform::Services>(*world.services());
        change(*services);
        platform::install(services);
    }
    // Runs on scope exit, so the world's services come back even when an assertion ends the test
    // early.
    ~ScopedServices() { platform::install(world_.services()); }

private:
    // Held by reference, so the world must outlive this object.
    const platform::sim::World& world_;
};

TEST(PermissionHelperTest, TheNotificationStatusIsTheCentresAnswerNamedAfterItsCase) {
    platform::sim::World world;
    const struct {
        NotificationAuthorizationStatus status;
        const char* text;
    } cases[] = {{NotificationAuthorizationStatus::notDetermined, "notDetermined"},
                 {NotificationAuthorizationStatus::denied, "denied"},
                 {NotificationAuthorizationStatus::authorized, "authorized"},
                 {NotificationAuthorizationStatus::provisional, "provisional"},
                 {NotificationAuthorizationStatus::ephemeral, "ephemeral"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        world.notifications().setAuthorizationStatus(c.status);
        // The status is asked afresh each time round, so each case sees the status just set.
        const auto promise = PermissionHelper::getNotificationsStatus();
        EXPECT_TRUE(promise.isPending()); // the centre answers later
        // Running the queues delivers the centre's answer and settles the promise with the case's
        // name.
        world.runUntilIdle();
        EXPECT_EQ(promise.value(), c.text);
    }
}

// With no centre installed, the promise is rejected at once, without any queue run.
TEST(PermissionHelperTest, WithoutANotificationCentreTheStatusFailsAtOnce) {
    platform::sim::World world;
    ScopedServices noCentre(world, [](platform::Services& s) { s.notifications = nullptr; });
    const auto promise = PermissionHelper::getNotificationsStatus();
    ASSERT_TRUE(promise.error().has_value());
    EXPECT_EQ(promise.error()->text(), "no notification centre on this platform");
}

// Location texts come back directly, with no promise, one for each enum case.
TEST(PermissionHelperTest, LocationTextsFollowThePlatformsCases) {
    using platform::AccuracyAuthorization;
    using platform::AuthorizationStatus;
    EXPECT_EQ(PermissionHelper::extractLocationStatus(AuthorizationStatus::notDetermined), "notDetermined");
    EXPECT_EQ(PermissionHelper::extractLocationStatus(AuthorizationStatus::restricted), "restricted");
    EXPECT_EQ(PermissionHelper::extractLocationStatus(AuthorizationStatus::denied), "denied");
    EXPECT_EQ(PermissionHelper::extractLocationStatus(AuthorizationStatus::authorizedAlways), "authorizedAlways");
    EXPECT_EQ(PermissionHelper::extractLocationStatus(AuthorizationStatus::authorizedWhenInUse), "authorizedWhenInUse");
    EXPECT_EQ(PermissionHelper::extractAccuracyAuthorizationStatus(AccuracyAuthorization::fullAccuracy),
              "fullAccuracy");
    EXPECT_EQ(PermissionHelper::extractAccuracyAuthorizationStatus(AccuracyAuthorization::reducedAccuracy),
              "reducedAccuracy");
}

TEST(WifiUtilsTest, AsksTheInstalledDeviceAtEachCall) {
    platform::sim::World world;
    // The helper keeps no device of its own; each call reads whatever platform is installed at
    // that moment.
    const orvane::WifiUtils wifi;
    EXPECT_TRUE(wifi.isWifiEnabled());
    world.device().setWifiEnabled(false);
    EXPECT_FALSE(wifi.isWifiEnabled());
    {
        platform::sim::World next; // a platform installed later is followed
        // The new world's device starts with Wi-Fi on, unlike the outer world's device, which was
        // just turned off.
        EXPECT_TRUE(wifi.isWifiEnabled());
    }
    // With the device removed the answer is false, even though the world's simulated device has
    // Wi-Fi on again.
    ScopedServices noDevice(world, [](platform::Services& s) { s.device = nullptr; });
    world.device().setWifiEnabled(true);
    EXPECT_FALSE(wifi.isWifiEnabled());
}

// Delegate that records every state it is handed, in order.
class StateRecorder final : public orvane::CentralManagerDelegate {
public:
    void centralManagerDidUpdateState(BluetoothState state) override { states.push_back(state); }
    std::vector<BluetoothState> states;
};

TEST(BluetoothDispatcherFeedTest, ThePlatformsRawStatesReachTheDelegatesAndUnknownOnesAreDropped) {
    platform::sim::World world;
    testsupport::ScopedLogCapture logs;
    const auto dispatcher = orvane::BluetoothDispatcher::create();
    auto recorder = std::make_shared<StateRecorder>();
    dispatcher->addDelegate(recorder);
    // The sim radio's first state, poweredOn, is delivered only once the queues run.
    world.runUntilIdle(); // the radio's first state
    EXPECT_EQ(recorder->states, std::vector{BluetoothState::poweredOn});

    // Raw 0 to 5 map to unknown, resetting, unsupported, unauthorized, poweredOff and poweredOn,
    // and 6 and -1 match no case and are dropped. The check below needs no queue run, so these
    // states reach the delegate during setState.
    for (int raw : {0, 1, 2, 3, 4, 6, -1, 5}) world.bluetooth().setState(raw);
    EXPECT_EQ(recorder->states,
              (std::vector{BluetoothState::poweredOn, BluetoothState::unknown, BluetoothState::resetting,
                           BluetoothState::unsupported, BluetoothState::unauthorized, BluetoothState::poweredOff,
                           BluetoothState::poweredOn}));
    // Each dropped value logs one line, so two lines are expected.
    EXPECT_EQ(logs->matching("unknown Bluetooth state ignored").size(), 2u);
}

TEST(BluetoothDispatcherFeedTest, WithoutARadioTheDispatcherRelaysOnlyWhatItIsGiven) {
    platform::sim::World world;
    ScopedServices noRadio(world, [](platform::Services& s) { s.bluetooth = nullptr; });
    testsupport::ScopedLogCapture logs;
    const auto dispatcher = orvane::BluetoothDispatcher::create();
    // The missing radio is reported as soon as the dispatcher is created.
    EXPECT_TRUE(logs->contains("no Bluetooth radio on this platform"));
    auto recorder = std::make_shared<StateRecorder>();
    dispatcher->addDelegate(recorder);
    // This change reaches no delegate, because the dispatcher found no radio to follow; only the
    // direct dispatchState call arrives.
    world.bluetooth().setState(4);
    dispatcher->dispatchState(BluetoothState::unauthorized);
    EXPECT_EQ(recorder->states, std::vector{BluetoothState::unauthorized});
}

} // namespace

} // namespace ORVANE_UNITY_ID
