#pragma once

#include "platform/LocationService.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::sim {

// The simulated location service. Tests script what the device sees; the
// service tells its delegates as a phone would, and counts what the kit asked.
//
// Delivery:
//  - Scripted events (rangeBeacons, rangeCycle, enterRegion, exitRegion,
//    setAuthorizationStatus, updateLocations, visit) reach the delegates
//    synchronously, on the thread that calls the script (the simulated
//    world's main thread), in the order the delegates were added.
//  - The answer to a kit call (monitoringDidFail after a refused
//    startMonitoring) is posted to the service's runner and reaches the
//    delegates at the world's next runUntilIdle() or advance(), never inside
//    the kit's call. Without a runner it is delivered inside the call.
//  - Region and ranging events reach delegates only while the authorisation
//    is authorizedAlways or authorizedWhenInUse (the default is
//    authorizedAlways). No inside/outside state is kept: every scripted entry
//    or exit of a monitored region is delivered (subject to its notify flags).
//
// Limits: at most maximumMonitoredRegions (20) regions are monitored, as on a
// phone. Starting a 21st identifier leaves the monitored set unchanged, counts
// a refusal and tells the delegates monitoringDidFail with
// LocationErrorCode::regionMonitoringFailure. Replacing a monitored identifier
// is always accepted. Ranged regions have no limit.
//
// Monitored regions live here, not in kit objects: a new LocationManager over
// the same service sees them. simulateRelaunch() models the application being
// started again: monitored regions stay, ranged regions and delegates go.
//
// Thread-safe; delegates are called without the service's lock held.
class SimLocationService final : public LocationService, public std::enable_shared_from_this<SimLocationService> {
public:
    static constexpr std::size_t maximumMonitoredRegions = 20;

    // `runner` carries the answers to kit calls (see above); the world gives
    // one of its scheduler. Make the service with std::make_shared.
    explicit SimLocationService(std::shared_ptr<TaskRunner> runner = nullptr);

    // LocationService.
    void addDelegate(const std::shared_ptr<LocationServiceDelegate>& delegate) override;
    void removeDelegate(const std::shared_ptr<LocationServiceDelegate>& delegate) override;
    std::vector<RegionPtr> monitoredRegions() const override;
    std::vector<BeaconRegionPtr> rangedRegions() const override;
    void startMonitoring(const Region& region) override;
    void stopMonitoring(const Region& region) override;
    void startRangingBeacons(const BeaconRegion& region) override;
    void stopRangingBeacons(const BeaconRegion& region) override;
    AuthorizationStatus authorizationStatus() const override;
    AccuracyAuthorization accuracyAuthorization() const override;
    bool locationServicesEnabled() const override;
    void startUpdatingLocation() override;
    void stopUpdatingLocation() override;
    std::optional<Location> location() const override;
    void startMonitoringVisits() override;
    void stopMonitoringVisits() override;

    // Scripting.

    // One ranging pass over the ranged region `identifier`: delegates get
    // didRangeBeacons with the beacons of `beacons` that match the region, in
    // the given order (possibly none). Answers false, and tells nobody, when
    // that region is not being ranged or the authorisation does not allow it.
    bool rangeBeacons(const std::string& identifier, const std::vector<Beacon>& beacons);
    // One ranging cycle: rangeBeacons(region, visible) for every ranged
    // region, in identifier order. Answers the number of callbacks made.
    std::size_t rangeCycle(const std::vector<Beacon>& visible);
    // The device enters / leaves the monitored region `identifier`. Answers
    // false, and tells nobody, when that region is not monitored, its
    // notifyOnEntry / notifyOnExit flag is off, or the authorisation does not
    // allow it.
    bool enterRegion(const std::string& identifier);
    bool exitRegion(const std::string& identifier);
    // Sets the authorisation and tells every delegate didChangeAuthorization,
    // also when the status is the same (the platform repeats it, for instance
    // to each new manager).
    void setAuthorizationStatus(AuthorizationStatus status);
    // Sets the accuracy authorisation (fullAccuracy until set) and tells
    // every delegate didChangeAuthorization with the present status, also
    // when the accuracy is the same.
    void setAccuracyAuthorization(AccuracyAuthorization accuracy);
    // Turns the location services switch on or off (on until set); nobody is
    // told and nothing else changes.
    void setLocationServicesEnabled(bool enabled);
    // New fixes: the last becomes location(); delegates are told only while
    // location updates run. Answers whether they were told.
    bool updateLocations(const std::vector<Location>& locations);
    // A visit: delegates are told only while visit monitoring runs.
    bool visit(const Visit& visit);
    // Puts a region among the monitored ones as an earlier launch of the
    // application left it: no counter moves and nobody is told. Answers false
    // when the limit would be passed.
    bool preloadMonitoredRegion(const Region& region);
    // The application is started again: ranging, location updates, visit
    // monitoring and delegates end; monitored regions and counters stay.
    void simulateRelaunch();

    // Inspection.
    bool isMonitoring(const std::string& identifier) const;
    bool isRanging(const std::string& identifier) const;
    std::size_t monitoredRegionCount() const;
    std::size_t rangedRegionCount() const;
    // Totals of the kit's calls (every call counts, also one that changes nothing).
    std::size_t monitoringStartCount() const;
    std::size_t monitoringStopCount() const;
    std::size_t rangingStartCount() const;
    std::size_t rangingStopCount() const;
    // Monitoring starts refused for the limit.
    std::size_t monitoringRefusalCount() const;
    // Delegates still alive.
    std::size_t delegateCount() const;
    bool isUpdatingLocation() const;
    bool isMonitoringVisits() const;

private:
    using Delegates = std::vector<std::shared_ptr<LocationServiceDelegate>>;
    // The live delegates in order, pruning those that went away.
    Delegates liveDelegates();
    bool deliveryAllowed() const; // REQUIRES: mutex_ held
    void tellMonitoringFailed(const RegionPtr& region);

    const std::shared_ptr<TaskRunner> runner_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::vector<std::weak_ptr<LocationServiceDelegate>> delegates_;
    std::map<std::string, RegionPtr> monitored_;
    std::map<std::string, BeaconRegionPtr> ranged_;
    AuthorizationStatus authorization_ = AuthorizationStatus::authorizedAlways;
    AccuracyAuthorization accuracy_ = AccuracyAuthorization::fullAccuracy;
    bool servicesEnabled_ = true;
    bool updatingLocation_ = false;
    bool monitoringVisits_ = false;
    std::optional<Location> location_;
    std::size_t monitoringStarts_ = 0;
    std::size_t monitoringStops_ = 0;
    std::size_t rangingStarts_ = 0;
    std::size_t rangingStops_ = 0;
    std::size_t monitoringRefusals_ = 0;
};

} // namespace platform::sim
