#pragma once

#include "platform/LocationService.hpp"

#include <memory>
#include <vector>

namespace orvane {

// The kit's door to the platform's location service: region monitoring, beacon
// ranging and the authorisation. It keeps no state of its own: monitored
// regions live in the platform, so a new LocationManager sees the regions that
// an earlier one (or an earlier launch) started.
//
// Nothing is reported back by these calls: a refused monitoring start comes
// to the delegates of the LocationDispatcher. Without a location service
// (a platform that has none), every list is empty, every start or stop does
// nothing, the authorisation is notDetermined, the accuracy fullAccuracy and
// location services are off.
// Thread-safe (the platform service is).
class LocationManager {
public:
    // Over the installed platform's location service.
    LocationManager();
    explicit LocationManager(std::shared_ptr<platform::LocationService> service);
    virtual ~LocationManager() = default;

    // The regions the platform monitors / ranges now, one per identifier.
    virtual std::vector<platform::RegionPtr> monitoredRegions() const;
    virtual std::vector<platform::BeaconRegionPtr> rangedRegions() const;

    // Starting a region whose identifier is already monitored (ranged)
    // replaces it; stopping goes by identifier.
    virtual void startMonitoring(const platform::Region& region);
    virtual void stopMonitoring(const platform::Region& region);
    virtual void startRangingBeacons(const platform::BeaconRegion& region);
    virtual void stopRangingBeacons(const platform::BeaconRegion& region);

    virtual platform::AuthorizationStatus authorizationStatus() const;
    virtual platform::AccuracyAuthorization accuracyAuthorization() const;
    // Whether the device's location services switch is on.
    virtual bool locationServicesEnabled() const;

    // The wrapped service (none on a platform without one).
    const std::shared_ptr<platform::LocationService>& service() const { return service_; }

private:
    const std::shared_ptr<platform::LocationService> service_;
};

} // namespace orvane
