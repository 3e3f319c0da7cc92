#pragma once

#include "OrvaneCommon/BluetoothDispatcher.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "VayloAnalytics/log/LogGeneratorBleStatus.hpp"
#include "VayloAnalytics/log/LogGeneratorLocationPermission.hpp"
#include "VayloAnalytics/log/LogGeneratorLocationProviderEnabled.hpp"
#include "VayloAnalytics/log/LogGeneratorMotionStatus.hpp"
#include "VayloAnalytics/log/LogGeneratorNotificationStatus.hpp"
#include "VayloAnalytics/log/LogGeneratorWifiStatus.hpp"
#include "host/Account.hpp"
#include "platform/KeyValueStore.hpp"

#include <memory>

namespace host {

// The kit's six device-status generators, created and registered as a host
// does: the four application-state ones take the host's relays, the Bluetooth
// one is a delegate of a dispatcher fed by the platform's radio, the
// location-permission one a delegate of the host's location dispatcher. They
// share one store and one analytics manager, which writes each record to the
// account (kind "devstatus": the record's kind and its own members) and each
// upload asked, then hands both on to `analytics` (the kit's analytics
// manager, when the host runs one).
//
// Threads: the thread that drives the world.
class DeviceStatusLogs {
public:
    // REQUIRES: no argument but `analytics` is null.
    DeviceStatusLogs(std::shared_ptr<Account> account, std::shared_ptr<platform::KeyValueStore> store,
                     const std::shared_ptr<orvane::LocationDispatcher>& locationDispatcher,
                     std::shared_ptr<vaylo::AnalyticsManager> analytics);

    void onAppInForeground();
    void onAppInBackground();

private:
    const std::shared_ptr<vaylo::AnalyticsManager> manager_;
    const std::shared_ptr<orvane::BluetoothDispatcher> bluetooth_;
    const std::shared_ptr<vaylo::LogGeneratorWifiStatus> wifi_;
    const std::shared_ptr<vaylo::LogGeneratorBleStatus> ble_;
    const std::shared_ptr<vaylo::LogGeneratorNotificationStatus> notification_;
    const std::shared_ptr<vaylo::LogGeneratorLocationProviderEnabled> locationServices_;
    const std::shared_ptr<vaylo::LogGeneratorLocationPermission> locationPermission_;
    const std::shared_ptr<vaylo::LogGeneratorMotionStatus> motion_;
};

} // namespace host
