/*
 * Passes the location service's callbacks on to a list of registered delegates, handing each one
 * the dispatcher's LocationManager in place of the service. create() builds the dispatcher as a
 * shared pointer and registers it with the manager's service, when there is one. Delegates are
 * added and removed under a mutex; each callback copies the list under that mutex and calls the
 * delegates outside it, so a delegate may add or remove delegates during a call, and the change
 * applies from the next callback.
 */
#include "OrvaneCommon/LocationDispatcher.hpp"

#include <algorithm>

namespace orvane {

std::shared_ptr<LocationDispatcher> LocationDispatcher::create() {
    return create(nullptr);
}

std::shared_ptr<LocationDispatcher> LocationDispatcher::create(std::shared_ptr<LocationManager> manager) {
    // A null manager is replaced by a new one, so manager_ is never null and every callback can
    // dereference it.
    if (!manager) manager = std::make_shared<LocationManager>();
    // Shared ownership exists before registration, because the service is handed the shared
    // pointer itself.
    std::shared_ptr<LocationDispatcher> dispatcher(new LocationDispatcher(std::move(manager)));
    // With no service the dispatcher receives no callbacks, but it still accepts delegates.
    if (const auto& service = dispatcher->manager_->service()) service->addDelegate(dispatcher);
    return dispatcher;
}

LocationDispatcher::LocationDispatcher(std::shared_ptr<LocationManager> manager) : manager_(std::move(manager)) {}

// The service holds the dispatcher weakly and forgets it once it is gone.
LocationDispatcher::~LocationDispatcher() = default;

void LocationDispatcher::addDelegate(std::shared_ptr<LocationManagerDelegate> delegate) {
    if (!delegate) return;
    std::lock_guard lock(mutex_);
    // Delegates are compared by pointer, so adding the same one twice keeps one entry and it is
    // called once per event.
    if (std::find(delegates_.begin(), delegates_.end(), delegate) == delegates_.end()) {
        delegates_.push_back(std::move(delegate));
    }
}

void LocationDispatcher::removeDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    // Removes every equal entry; removing one that is absent does nothing.
    std::erase(delegates_, delegate);
}

std::size_t LocationDispatcher::delegateCount() const {
    std::lock_guard lock(mutex_);
    return delegates_.size();
}

// Copied under the lock so that callbacks run outside it; a delegate removed during a dispatch may
// still receive that event.
std::vector<std::shared_ptr<LocationManagerDelegate>> LocationDispatcher::snapshot() const {
    std::lock_guard lock(mutex_);
    return delegates_;
}

void LocationDispatcher::didRangeBeacons(platform::LocationService&, const std::vector<platform::Beacon>& beacons,
                                         const platform::BeaconRegionPtr& region) {
    // The service argument is ignored, and each delegate receives manager_ in its place.
    for (const auto& delegate : snapshot()) delegate->locationManagerDidRangeBeacons(*manager_, beacons, region);
}

void LocationDispatcher::didEnterRegion(platform::LocationService&, const platform::RegionPtr& region) {
    for (const auto& delegate : snapshot()) delegate->locationManagerDidEnterRegion(*manager_, region);
}

void LocationDispatcher::didExitRegion(platform::LocationService&, const platform::RegionPtr& region) {
    for (const auto& delegate : snapshot()) delegate->locationManagerDidExitRegion(*manager_, region);
}

void LocationDispatcher::monitoringDidFail(platform::LocationService&, const platform::RegionPtr& region,
                                           const platform::LocationError& error) {
    for (const auto& delegate : snapshot()) delegate->locationManagerMonitoringDidFail(*manager_, region, error);
}

void LocationDispatcher::didChangeAuthorization(platform::LocationService&, platform::AuthorizationStatus status) {
    for (const auto& delegate : snapshot()) delegate->locationManagerDidChangeAuthorization(*manager_, status);
}

void LocationDispatcher::didUpdateLocations(platform::LocationService&,
                                            const std::vector<platform::Location>& locations) {
    for (const auto& delegate : snapshot()) delegate->locationManagerDidUpdateLocations(*manager_, locations);
}

void LocationDispatcher::didVisit(platform::LocationService&, const platform::Visit& visit) {
    for (const auto& delegate : snapshot()) delegate->locationManagerDidVisit(*manager_, visit);
}

} // namespace orvane
