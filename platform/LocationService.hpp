#pragma once

#include "platform/Beacon.hpp"
#include "platform/BeaconRegion.hpp"
#include "platform/CircularRegion.hpp"
#include "platform/Location.hpp"
#include "platform/Region.hpp"
#include "platform/Uuid.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the user allowed the application to do with the device's location.
// Region monitoring in background needs authorizedAlways.
enum class AuthorizationStatus { notDetermined, restricted, denied, authorizedAlways, authorizedWhenInUse };

const char* toString(AuthorizationStatus status);

// How precise the locations the user lets the application have are, in the
// platform's order (raw values: full 0, reduced 1).
enum class AccuracyAuthorization { fullAccuracy, reducedAccuracy };

const char* toString(AccuracyAuthorization accuracy);

enum class LocationErrorCode {
    locationUnknown,
    denied,
    // The platform refused to monitor a region (for instance: too many regions).
    regionMonitoringFailure,
    rangingUnavailable,
};

struct LocationError {
    LocationErrorCode code = LocationErrorCode::locationUnknown;
    std::string localizedDescription;
};

class LocationService;

// Told about location events. Every callback is optional (empty by default).
// Callbacks come on the platform's main thread (in the simulated world: the
// thread that drives the world) and never while the service holds a lock, so a
// delegate may call the service back.
class LocationServiceDelegate {
public:
    virtual ~LocationServiceDelegate() = default;

    // A ranging pass over `region` (one being ranged) saw `beacons`; an empty
    // list is reported too.
    virtual void didRangeBeacons(LocationService& /*service*/, const std::vector<Beacon>& /*beacons*/,
                                 const BeaconRegionPtr& /*region*/) {}
    // The device entered / left a monitored region.
    virtual void didEnterRegion(LocationService& /*service*/, const RegionPtr& /*region*/) {}
    virtual void didExitRegion(LocationService& /*service*/, const RegionPtr& /*region*/) {}
    // Monitoring of `region` could not start; the region is not monitored.
    virtual void monitoringDidFail(LocationService& /*service*/, const RegionPtr& /*region*/,
                                   const LocationError& /*error*/) {}
    // The authorisation or the accuracy authorisation changed; `status` is
    // the authorisation now.
    virtual void didChangeAuthorization(LocationService& /*service*/, AuthorizationStatus /*status*/) {}
    // New fixes, oldest first, while location updates run.
    virtual void didUpdateLocations(LocationService& /*service*/, const std::vector<Location>& /*locations*/) {}
    // A visit, while visit monitoring runs.
    virtual void didVisit(LocationService& /*service*/, const Visit& /*visit*/) {}
};

// The device's location service: region monitoring, beacon ranging,
// authorisation, location fixes and visits.
//
// Regions are kept by identifier: starting a region whose identifier is
// already monitored (or ranged) replaces the kept one. Monitored regions live
// in the platform, not in the application: they survive the objects that
// started them and, on a phone, the application's relaunch. The service keeps
// its own copies of the regions it is given.
//
// Every operation is thread-safe. Failures are never thrown: a refused
// monitoring start is reported through monitoringDidFail.
class LocationService {
public:
    virtual ~LocationService() = default;

    // Delegates are held weakly and told in the order they were added; adding
    // one twice keeps it once. A delegate that went away is skipped.
    virtual void addDelegate(const std::shared_ptr<LocationServiceDelegate>& delegate) = 0;
    virtual void removeDelegate(const std::shared_ptr<LocationServiceDelegate>& delegate) = 0;

    // The regions monitored / ranged now, one per identifier, in identifier order.
    virtual std::vector<RegionPtr> monitoredRegions() const = 0;
    virtual std::vector<BeaconRegionPtr> rangedRegions() const = 0;

    // Starts reporting entry into and exit from `region`. When the platform
    // refuses (limit of monitored regions reached), the region is not added
    // and delegates get monitoringDidFail.
    virtual void startMonitoring(const Region& region) = 0;
    // Stops monitoring the region with `region`'s identifier; nothing when none.
    virtual void stopMonitoring(const Region& region) = 0;
    // Starts / stops ranging the beacons of `region` (matched by identifier).
    virtual void startRangingBeacons(const BeaconRegion& region) = 0;
    virtual void stopRangingBeacons(const BeaconRegion& region) = 0;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    virtual AccuracyAuthorization accuracyAuthorization() const = 0;
    // Whether the device's location services switch is on (for every
    // application); no callback follows it.
    virtual bool locationServicesEnabled() const = 0;

    // Location fixes: delegates get didUpdateLocations while updates run.
    virtual void startUpdatingLocation() = 0;
    virtual void stopUpdatingLocation() = 0;
    // The latest fix known to the platform, if any.
    virtual std::optional<Location> location() const = 0;

    // Visits: delegates get didVisit while visit monitoring runs.
    virtual void startMonitoringVisits() = 0;
    virtual void stopMonitoringVisits() = 0;
};

} // namespace platform
