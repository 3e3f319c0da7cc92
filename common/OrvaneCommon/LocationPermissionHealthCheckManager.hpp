#pragma once

#include "OrvaneCommon/LocationManagerDelegate.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane {

// Reports to the host's health-check manager whether the user refused the
// location permission, as the authorisation changes (it is a delegate of the
// LocationDispatcher). The code and message are the kit's own choice.
//
// Rule, on each authorisation change: denied or restricted adds
// LOCATION_PERMISSION_DENIED_ERROR_CODE; authorizedAlways or
// authorizedWhenInUse removes it; notDetermined changes nothing. Nothing is
// reported before a health-check manager is set. Thread-safe.
class LocationPermissionHealthCheckManager : public LocationManagerDelegate,
                                             public ProximityHealthCheckManagerRegister {
public:
    static constexpr std::int16_t LOCATION_PERMISSION_DENIED_ERROR_CODE = 52;
    static constexpr const char* LOCATION_PERMISSION_DENIED_MESSAGE = "Location permission is denied";

    LocationPermissionHealthCheckManager() = default;

    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    void locationManagerDidChangeAuthorization(LocationManager& manager, platform::AuthorizationStatus status) override;

private:
    std::mutex mutex_;
    std::shared_ptr<ProximityHealthCheckManager> healthCheckManager_; // guarded by mutex_
};

} // namespace orvane
