/*
 * Checks the motion, Bluetooth, location-always and location-permission health checks against a
 * recording ProximityHealthCheckManager that turns each call into a string. A fresh simulated
 * World per test supplies the platform state. Each test drives state changes or foreground and
 * background events and then compares the whole sequence of register, add and remove calls. The
 * expected lists therefore pin down both which codes are reported and which changes produce no
 * call.
 */
#include "OrvaneCommon/BluetoothDispatcher.hpp"
#include "OrvaneCommon/BluetoothHealthCheckManager.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "OrvaneCommon/LocationHealthCheckManager.hpp"
#include "OrvaneCommon/LocationPermissionHealthCheckManager.hpp"
#include "OrvaneCommon/MotionActivityManager.hpp"
#include "OrvaneCommon/MotionHealthCheckManager.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::AuthorizationStatus;

// Records the health-check calls as "add <code>" / "remove <codes...>".
class RecordingHealthCheckManager : public orvane::ProximityHealthCheckManager {
public:
    // Calls in order, compared against whole expected lists, so an extra or missing call fails.
    std::vector<std::string> calls;
    void registerHealthCheck(int type) override { calls.push_back("register " + std::to_string(type)); }
    void addError(std::int16_t code, const std::string& message) override {
        // Every reported error must carry a message; an empty one fails whichever test caused it.
        EXPECT_FALSE(message.empty());
        calls.push_back("add " + std::to_string(code));
    }
    // Codes are joined in the order given, so the expected strings also pin down the removal
    // order.
    void removeErrors(const std::vector<std::int16_t>& codes) override {
        std::string line = "remove";
        for (auto code : codes) line += " " + std::to_string(code);
        calls.push_back(line);
    }
};

class HealthCheckManagersTest : public ::testing::Test {
protected:
    // Fresh for each test, so a status set in one test does not carry over to the next.
    platform::sim::World world;
    std::shared_ptr<RecordingHealthCheckManager> recorder = std::make_shared<RecordingHealthCheckManager>();
};

TEST_F(HealthCheckManagersTest, MotionReportsTheServiceStateWhenAskedAndOnForeground) {
    using orvane::MotionHealthCheckManager;
    auto activityManager = std::make_shared<orvane::MotionActivityManager>();
    auto check = std::make_shared<MotionHealthCheckManager>();
    activityManager->registerMotionRequestDelegate(check);

    activityManager->requestMotion(); // no health-check manager yet: nothing to tell
    check->setProximityHealthCheckManager(recorder);
    // Denied motion makes the next request report the error.
    world.motion().setAuthorizationStatus(platform::MotionAuthorizationStatus::denied);
    activityManager->requestMotion();
    // The authorised status is set while in the background; the expected list has exactly one
    // remove, reached by the foreground call.
    check->onAppInBackground();
    world.motion().setAuthorizationStatus(platform::MotionAuthorizationStatus::authorized);
    check->onAppInForeground();

    const auto code = std::to_string(MotionHealthCheckManager::MOTION_UNAVAILABLE_ERROR_CODE);
    // The first request, made before a recorder was set, left no call.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add " + code, "remove " + code}));
}

TEST_F(HealthCheckManagersTest, BluetoothPoweredOffAddsAnErrorAndPoweredOnRemovesIt) {
    using orvane::BluetoothHealthCheckManager;
    using orvane::BluetoothState;
    orvane::BluetoothDispatcher dispatcher;
    auto check = std::make_shared<BluetoothHealthCheckManager>();
    check->setProximityHealthCheckManager(recorder);
    dispatcher.addDelegate(check);

    // Four states give three calls: resetting adds nothing, and poweredOn removes both codes in
    // one call, powered-off first.
    for (auto state : {BluetoothState::poweredOff, BluetoothState::resetting, BluetoothState::unauthorized,
                       BluetoothState::poweredOn}) {
        dispatcher.dispatchState(state);
    }
    const auto off = std::to_string(BluetoothHealthCheckManager::BLUETOOTH_POWERED_OFF_ERROR_CODE);
    const auto unauthorized = std::to_string(BluetoothHealthCheckManager::BLUETOOTH_UNAUTHORIZED_ERROR_CODE);
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"add " + off, "add " + unauthorized, "remove " + off + " " + unauthorized}));
}

TEST_F(HealthCheckManagersTest, LocationChecksTheAlwaysAuthorisationOnEachForeground) {
    using orvane::LocationHealthCheckManager;
    auto check = std::make_shared<LocationHealthCheckManager>();
    check->setProximityHealthCheckManager(recorder);

    check->onAppInForeground(); // the simulated phone starts authorised always
    // The change to when-in-use is reported once, at the next foreground, as an add.
    world.location().setAuthorizationStatus(AuthorizationStatus::authorizedWhenInUse);
    check->onAppInBackground();
    check->onAppInForeground();

    const auto code = std::to_string(LocationHealthCheckManager::LOCATION_NOT_ALWAYS_ERROR_CODE);
    // The first foreground, with always authorisation, removes the code even though none had been
    // added.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"remove " + code, "add " + code}));
}

TEST_F(HealthCheckManagersTest, LocationPermissionFollowsTheAuthorisationThroughTheDispatcher) {
    using orvane::LocationPermissionHealthCheckManager;
    // This check learns of status changes as a dispatcher delegate, instead of reading the status
    // on foreground.
    auto dispatcher = orvane::LocationDispatcher::create();
    auto check = std::make_shared<LocationPermissionHealthCheckManager>();
    check->setProximityHealthCheckManager(recorder);
    dispatcher->addDelegate(check);

    // Four status changes give only three calls; the last, to when-in-use, removes the code.
    for (auto status : {AuthorizationStatus::denied, AuthorizationStatus::notDetermined,
                        AuthorizationStatus::restricted, AuthorizationStatus::authorizedWhenInUse}) {
        world.location().setAuthorizationStatus(status);
    }
    const auto code = std::to_string(LocationPermissionHealthCheckManager::LOCATION_PERMISSION_DENIED_ERROR_CODE);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"add " + code, "add " + code, "remove " + code}));
}

} // namespace

} // namespace ORVANE_UNITY_ID
