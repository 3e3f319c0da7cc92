#pragma once

#include "platform/LocationService.hpp"

#include <vector>

namespace orvane {

class LocationManager;

// Told by the LocationDispatcher about the platform's location events. Every
// callback is optional (empty by default); `manager` is the dispatcher's
// location manager. Called on the platform's main thread.
class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;

    virtual void locationManagerDidRangeBeacons(LocationManager& /*manager*/,
                                                const std::vector<platform::Beacon>& /*beacons*/,
                                                const platform::BeaconRegionPtr& /*region*/) {}
    virtual void locationManagerDidEnterRegion(LocationManager& /*manager*/, const platform::RegionPtr& /*region*/) {}
    virtual void locationManagerDidExitRegion(LocationManager& /*manager*/, const platform::RegionPtr& /*region*/) {}
    virtual void locationManagerDidChangeAuthorization(LocationManager& /*manager*/,
                                                       platform::AuthorizationStatus /*status*/) {}
    virtual void locationManagerDidUpdateLocations(LocationManager& /*manager*/,
                                                   const std::vector<platform::Location>& /*locations*/) {}
    // Monitoring of `region` could not start (for instance: too many regions).
    virtual void locationManagerMonitoringDidFail(LocationManager& /*manager*/, const platform::RegionPtr& /*region*/,
                                                  const platform::LocationError& /*error*/) {}
    virtual void locationManagerDidVisit(LocationManager& /*manager*/, const platform::Visit& /*visit*/) {}
};

} // namespace orvane
