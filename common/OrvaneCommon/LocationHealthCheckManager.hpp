#pragma once

#include "OrvaneCommon/AppStateDelegate.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"

#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane {

// Reports to the host's health-check manager whether beacons can be detected
// in background, which needs the "always" location authorisation. The code
// and message are the kit's own choice.
//
// Rule, on each return to the foreground: any authorisation other than
// authorizedAlways adds LOCATION_NOT_ALWAYS_ERROR_CODE; authorizedAlways
// removes it. Nothing is reported before a health-check manager is set.
// Thread-safe.
class LocationHealthCheckManager : public AppStateDelegate, public ProximityHealthCheckManagerRegister {
public:
    static constexpr std::int16_t LOCATION_NOT_ALWAYS_ERROR_CODE = 51;
    static constexpr const char* LOCATION_NOT_ALWAYS_MESSAGE =
        "Location is not authorised always: beacons are not detected in background";

    // Over a LocationManager of the installed platform.
    LocationHealthCheckManager();
    explicit LocationHealthCheckManager(std::shared_ptr<LocationManager> locationManager);

    void setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) override;
    void onAppInForeground() override;
    void onAppInBackground() override;

private:
    const std::shared_ptr<LocationManager> locationManager_;
    std::mutex mutex_;
    std::shared_ptr<ProximityHealthCheckManager> healthCheckManager_; // guarded by mutex_
};

} // namespace orvane
