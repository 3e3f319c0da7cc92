/*
 * Keeps the host's health-check manager told whether the location authorisation is
 * authorizedAlways, checked each time the app returns to the foreground. The host's manager is
 * swapped in under mutex_, copied out under it by the check, and called after the lock is
 * released.
 */
#include "OrvaneCommon/LocationHealthCheckManager.hpp"

namespace orvane {

LocationHealthCheckManager::LocationHealthCheckManager()
    : LocationHealthCheckManager(std::make_shared<LocationManager>()) {}

// A null manager is replaced by one over the installed platform, so locationManager_ is never null
// and the foreground check calls it unchecked.
LocationHealthCheckManager::LocationHealthCheckManager(std::shared_ptr<LocationManager> locationManager)
    : locationManager_(locationManager ? std::move(locationManager) : std::make_shared<LocationManager>()) {}

void LocationHealthCheckManager::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    std::lock_guard lock(mutex_);
    // The manager replaced, the host's, is released with `manager` after the lock.
    healthCheckManager_.swap(manager);
}

void LocationHealthCheckManager::onAppInForeground() {
    std::shared_ptr<ProximityHealthCheckManager> manager;
    {
        std::lock_guard lock(mutex_);
        // Calling the copy after the lock means the host's addError or removeErrors does not run
        // with mutex_ held.
        manager = healthCheckManager_;
    }
    if (!manager) return;
    // Only authorizedAlways clears the error; whenInUse, denied, restricted and notDetermined all
    // add it.
    if (locationManager_->authorizationStatus() == platform::AuthorizationStatus::authorizedAlways) {
        manager->removeErrors({LOCATION_NOT_ALWAYS_ERROR_CODE});
    } else {
        manager->addError(LOCATION_NOT_ALWAYS_ERROR_CODE, LOCATION_NOT_ALWAYS_MESSAGE);
    }
}

void LocationHealthCheckManager::onAppInBackground() {}

} // namespace orvane
