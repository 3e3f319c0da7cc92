#pragma once

#include "OrvaneCommon/LocationManager.hpp"
#include "OrvaneCommon/LocationManagerDelegate.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "platform/KeyValueStore.hpp"

#include <cstdint>
#include <memory>

namespace vaylo {

// Sends a "LOCATION_STATUS" record of the location permission, then asks for
// an upload, when the authorisation or its accuracy differs from the
// remembered one. The host adds it to a LocationDispatcher; each
// authorisation callback reads the manager's authorisation and, from system
// 14.0, its accuracy (0 before; the record then carries no accuracy).
//
// Remembered at creation: the status stored under STATUS when STATUS_SAVED
// is true, else -1 (so the first callback after installation sends); the
// accuracy always starts at 0 (full), the stored one is not read back.
// Raw values are the platform's orders (platform::AuthorizationStatus,
// platform::AccuracyAuthorization).
//
// A platform without a location service (Linux) is logged once, at creation;
// callbacks from a manager without one do nothing.
//
// Threads: the dispatcher's (the platform's main thread). REQUIRES: the
// manager and the store are not null.
class LogGeneratorLocationPermission : public orvane::LocationManagerDelegate {
public:
    static constexpr const char* STATUS = "com.tandrel.log.generator.locationPermission.status";
    static constexpr const char* ACCURACYSTATUS = "com.tandrel.log.generator.locationPermission.accuracy.status";
    static constexpr const char* STATUS_SAVED = "com.tandrel.log.generator.locationPermission.statusSaved";

    LogGeneratorLocationPermission(std::shared_ptr<AnalyticsManager> analyticsManager,
                                   std::shared_ptr<platform::KeyValueStore> userDefaults);

    // The status argument is not used: the manager is asked.
    void locationManagerDidChangeAuthorization(orvane::LocationManager& manager,
                                               platform::AuthorizationStatus status) override;

    std::int64_t lastStatus() const { return lastStatus_; }
    std::int64_t lastAccuracyStatus() const { return lastAccuracyStatus_; }

private:
    void didChangeStatus(orvane::LocationManager& manager);

    const std::shared_ptr<AnalyticsManager> analyticsManager_;
    const std::shared_ptr<platform::KeyValueStore> userDefaults_;
    std::int64_t lastStatus_;
    std::int64_t lastAccuracyStatus_ = 0;
};

} // namespace vaylo
