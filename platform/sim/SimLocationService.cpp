/*
 * Simulates a location service. It holds monitored and ranged regions keyed by identifier, the
 * authorization state, and the delegates as weak pointers, while a test drives events such as
 * entering, ranging, location updates and visits. Each event method checks state and copies what
 * it needs under the lock, then calls the delegates from liveDelegates() without it, so a delegate
 * may call back into the service. Monitoring is capped at maximumMonitoredRegions, and a refusal
 * is counted and reported later through the runner. simulateRelaunch() clears ranging, delegates
 * and the update flags, but keeps monitored regions, authorization and the last location.
 */
#include "platform/sim/SimLocationService.hpp"

#include <algorithm>
#include <iterator>

namespace platform::sim {

SimLocationService::SimLocationService(std::shared_ptr<TaskRunner> runner) : runner_(std::move(runner)) {}

void SimLocationService::addDelegate(const std::shared_ptr<LocationServiceDelegate>& delegate) {
    if (!delegate) return;
    // The delegates looked at, released after the lock: the last reference
    // to one may be dropped meanwhile, and its destructor is the host's.
    Delegates held;
    std::lock_guard lock(mutex_);
    // Delegates are compared by pointer, so adding the same one twice keeps one entry. any_of
    // stops at the first match, and expired entries are left for later pruning.
    const bool known = std::any_of(delegates_.begin(), delegates_.end(), [&](const auto& weak) {
        held.push_back(weak.lock());
        return held.back() == delegate;
    });
    if (!known) delegates_.push_back(delegate);
}

void SimLocationService::removeDelegate(const std::shared_ptr<LocationServiceDelegate>& delegate) {
    Delegates held; // released after the lock, as in addDelegate()
    std::lock_guard lock(mutex_);
    std::erase_if(delegates_, [&](const auto& weak) {
        held.push_back(weak.lock());
        // Besides the given delegate, every expired entry is dropped here too.
        return !held.back() || held.back() == delegate;
    });
}

// Returns a snapshot, after pruning expired entries. A delegate added while an event is being
// dispatched misses that event, and one removed meanwhile still receives it.
SimLocationService::Delegates SimLocationService::liveDelegates() {
    std::lock_guard lock(mutex_);
    Delegates live;
    std::erase_if(delegates_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : delegates_) {
        if (auto delegate = weak.lock()) live.push_back(std::move(delegate));
    }
    return live;
}

std::vector<RegionPtr> SimLocationService::monitoredRegions() const {
    std::lock_guard lock(mutex_);
    std::vector<RegionPtr> regions;
    for (const auto& [identifier, region] : monitored_) regions.push_back(region);
    return regions;
}

std::vector<BeaconRegionPtr> SimLocationService::rangedRegions() const {
    std::lock_guard lock(mutex_);
    std::vector<BeaconRegionPtr> regions;
    for (const auto& [identifier, region] : ranged_) regions.push_back(region);
    return regions;
}

void SimLocationService::startMonitoring(const Region& region) {
    RegionPtr copy = region.clone();
    {
        std::lock_guard lock(mutex_);
        // Every call is counted, refused ones included.
        ++monitoringStarts_;
        const bool replaces = monitored_.contains(copy->identifier());
        // Replacing a known identifier is allowed even at the cap. Worked example: with the cap
        // full, a new identifier is refused, while a known one replaces its region.
        if (replaces || monitored_.size() < maximumMonitoredRegions) {
            monitored_[copy->identifier()] = copy;
            return;
        }
        ++monitoringRefusals_;
    }
    // Refused: the platform answers later, on its main thread.
    std::weak_ptr<SimLocationService> weak = weak_from_this();
    // With no runner, or when no shared_ptr owns the service (weak_from_this() is empty), the
    // refusal is reported synchronously, inside startMonitoring().
    if (runner_ && !weak.expired()) {
        // The task holds only a weak pointer, so a service destroyed before the task runs reports
        // nothing.
        runner_->post(0, [weak, copy] {
            if (auto self = weak.lock()) self->tellMonitoringFailed(copy);
        });
    } else {
        tellMonitoringFailed(copy);
    }
}

void SimLocationService::tellMonitoringFailed(const RegionPtr& region) {
    const LocationError error{LocationErrorCode::regionMonitoringFailure,
                              "The maximum number of monitored regions is reached."};
    for (const auto& delegate : liveDelegates()) delegate->monitoringDidFail(*this, region, error);
}

void SimLocationService::stopMonitoring(const Region& region) {
    std::lock_guard lock(mutex_);
    ++monitoringStops_;
    monitored_.erase(region.identifier());
}

void SimLocationService::startRangingBeacons(const BeaconRegion& region) {
    // This relies on clone() of a BeaconRegion returning a BeaconRegion.
    auto copy = std::static_pointer_cast<const BeaconRegion>(region.clone());
    std::lock_guard lock(mutex_);
    ++rangingStarts_;
    // Ranging has no cap, and restarting an identifier replaces its region.
    ranged_[copy->identifier()] = std::move(copy);
}

void SimLocationService::stopRangingBeacons(const BeaconRegion& region) {
    std::lock_guard lock(mutex_);
    ++rangingStops_;
    ranged_.erase(region.identifier());
}

AuthorizationStatus SimLocationService::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return authorization_;
}

AccuracyAuthorization SimLocationService::accuracyAuthorization() const {
    std::lock_guard lock(mutex_);
    return accuracy_;
}

bool SimLocationService::locationServicesEnabled() const {
    std::lock_guard lock(mutex_);
    return servicesEnabled_;
}

void SimLocationService::startUpdatingLocation() {
    std::lock_guard lock(mutex_);
    updatingLocation_ = true;
}

void SimLocationService::stopUpdatingLocation() {
    std::lock_guard lock(mutex_);
    updatingLocation_ = false;
}

std::optional<Location> SimLocationService::location() const {
    std::lock_guard lock(mutex_);
    return location_;
}

void SimLocationService::startMonitoringVisits() {
    std::lock_guard lock(mutex_);
    monitoringVisits_ = true;
}

void SimLocationService::stopMonitoringVisits() {
    std::lock_guard lock(mutex_);
    monitoringVisits_ = false;
}

// REQUIRES mutex_ held: it reads authorization_ directly, and every caller calls it inside its own
// lock.
bool SimLocationService::deliveryAllowed() const {
    return authorization_ == AuthorizationStatus::authorizedAlways ||
           authorization_ == AuthorizationStatus::authorizedWhenInUse;
}

// Returns false when the identifier is not being ranged or delivery is not authorized. Otherwise
// delegates get only the beacons the region matches, which may be an empty list, and the call
// still returns true.
bool SimLocationService::rangeBeacons(const std::string& identifier, const std::vector<Beacon>& beacons) {
    BeaconRegionPtr region;
    {
        std::lock_guard lock(mutex_);
        auto it = ranged_.find(identifier);
        if (it == ranged_.end() || !deliveryAllowed()) return false;
        region = it->second;
    }
    std::vector<Beacon> seen;
    std::copy_if(beacons.begin(), beacons.end(), std::back_inserter(seen),
                 [&](const Beacon& beacon) { return region->matches(beacon); });
    for (const auto& delegate : liveDelegates()) delegate->didRangeBeacons(*this, seen, region);
    return true;
}

// Works from a snapshot of the ranged regions. A region stopped by a delegate mid-cycle makes its
// later rangeBeacons() return false, so it is not counted.
std::size_t SimLocationService::rangeCycle(const std::vector<Beacon>& visible) {
    std::size_t callbacks = 0;
    for (const auto& region : rangedRegions()) {
        if (rangeBeacons(region->identifier(), visible)) ++callbacks;
    }
    return callbacks;
}

bool SimLocationService::enterRegion(const std::string& identifier) {
    RegionPtr region;
    {
        std::lock_guard lock(mutex_);
        auto it = monitored_.find(identifier);
        // Entry is delivered only if the region asks for entry notifications.
        if (it == monitored_.end() || !it->second->notifyOnEntry() || !deliveryAllowed()) return false;
        region = it->second;
    }
    for (const auto& delegate : liveDelegates()) delegate->didEnterRegion(*this, region);
    return true;
}

bool SimLocationService::exitRegion(const std::string& identifier) {
    RegionPtr region;
    {
        std::lock_guard lock(mutex_);
        auto it = monitored_.find(identifier);
        if (it == monitored_.end() || !it->second->notifyOnExit() || !deliveryAllowed()) return false;
        region = it->second;
    }
    for (const auto& delegate : liveDelegates()) delegate->didExitRegion(*this, region);
    return true;
}

void SimLocationService::setAuthorizationStatus(AuthorizationStatus status) {
    {
        std::lock_guard lock(mutex_);
        authorization_ = status;
    }
    // Delegates are told even when the status did not change.
    for (const auto& delegate : liveDelegates()) delegate->didChangeAuthorization(*this, status);
}

void SimLocationService::setAccuracyAuthorization(AccuracyAuthorization accuracy) {
    AuthorizationStatus status{};
    {
        std::lock_guard lock(mutex_);
        accuracy_ = accuracy;
        status = authorization_;
    }
    // An accuracy change is reported through didChangeAuthorization, carrying the current
    // authorization status.
    for (const auto& delegate : liveDelegates()) delegate->didChangeAuthorization(*this, status);
}

void SimLocationService::setLocationServicesEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    // Nothing checks this flag before delivering, and delegates are not told about the change.
    servicesEnabled_ = enabled;
}

bool SimLocationService::updateLocations(const std::vector<Location>& locations) {
    {
        std::lock_guard lock(mutex_);
        // The last location is stored even when it is not delivered. An empty list keeps the
        // previous location, but is still delivered when updates are on.
        if (!locations.empty()) location_ = locations.back();
        if (!updatingLocation_ || !deliveryAllowed()) return false;
    }
    for (const auto& delegate : liveDelegates()) delegate->didUpdateLocations(*this, locations);
    return true;
}

bool SimLocationService::visit(const Visit& visit) {
    {
        std::lock_guard lock(mutex_);
        if (!monitoringVisits_ || !deliveryAllowed()) return false;
    }
    for (const auto& delegate : liveDelegates()) delegate->didVisit(*this, visit);
    return true;
}

bool SimLocationService::preloadMonitoredRegion(const Region& region) {
    RegionPtr copy = region.clone();
    std::lock_guard lock(mutex_);
    // Follows the same cap rule as startMonitoring(), but counts nothing and reports no refusal,
    // only the returned false.
    if (!monitored_.contains(copy->identifier()) && monitored_.size() >= maximumMonitoredRegions) return false;
    monitored_[copy->identifier()] = std::move(copy);
    return true;
}

void SimLocationService::simulateRelaunch() {
    std::lock_guard lock(mutex_);
    ranged_.clear();
    delegates_.clear();
    updatingLocation_ = false;
    monitoringVisits_ = false;
}

bool SimLocationService::isMonitoring(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    return monitored_.contains(identifier);
}

bool SimLocationService::isRanging(const std::string& identifier) const {
    std::lock_guard lock(mutex_);
    return ranged_.contains(identifier);
}

std::size_t SimLocationService::monitoredRegionCount() const {
    std::lock_guard lock(mutex_);
    return monitored_.size();
}

std::size_t SimLocationService::rangedRegionCount() const {
    std::lock_guard lock(mutex_);
    return ranged_.size();
}

std::size_t SimLocationService::monitoringStartCount() const {
    std::lock_guard lock(mutex_);
    return monitoringStarts_;
}

std::size_t SimLocationService::monitoringStopCount() const {
    std::lock_guard lock(mutex_);
    return monitoringStops_;
}

std::size_t SimLocationService::rangingStartCount() const {
    std::lock_guard lock(mutex_);
    return rangingStarts_;
}

std::size_t SimLocationService::rangingStopCount() const {
    std::lock_guard lock(mutex_);
    return rangingStops_;
}

std::size_t SimLocationService::monitoringRefusalCount() const {
    std::lock_guard lock(mutex_);
    return monitoringRefusals_;
}

std::size_t SimLocationService::delegateCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(delegates_.begin(), delegates_.end(), [](const auto& weak) { return !weak.expired(); }));
}

bool SimLocationService::isUpdatingLocation() const {
    std::lock_guard lock(mutex_);
    return updatingLocation_;
}

bool SimLocationService::isMonitoringVisits() const {
    std::lock_guard lock(mutex_);
    return monitoringVisits_;
}

} // namespace platform::sim
