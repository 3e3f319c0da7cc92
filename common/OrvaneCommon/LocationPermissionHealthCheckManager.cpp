/*
 * Turns each authorisation change relayed by the LocationDispatcher into adding or clearing the
 * permission-denied error on the host's health-check manager. That manager is swapped in under
 * mutex_ and copied out under it by each callback, which then calls it outside the lock.
 */
#include "OrvaneCommon/LocationPermissionHealthCheckManager.hpp"

namespace orvane {

void LocationPermissionHealthCheckManager::setProximityHealthCheckManager(
    std::shared_ptr<ProximityHealthCheckManager> manager) {
    std::lock_guard lock(mutex_);
    // The manager replaced, the host's, is released with `manager` after the lock.
    healthCheckManager_.swap(manager);
}

void LocationPermissionHealthCheckManager::locationManagerDidChangeAuthorization(LocationManager&,
                                                                                 platform::AuthorizationStatus status) {
    std::shared_ptr<ProximityHealthCheckManager> manager;
    {
        std::lock_guard lock(mutex_);
        // The copy keeps the host's manager alive for this call even if another thread replaces it
        // meanwhile.
        manager = healthCheckManager_;
    }
    if (!manager) return;
    switch (status) {
    case platform::AuthorizationStatus::denied:
    case platform::AuthorizationStatus::restricted:
        manager->addError(LOCATION_PERMISSION_DENIED_ERROR_CODE, LOCATION_PERMISSION_DENIED_MESSAGE);
        break;
    case platform::AuthorizationStatus::authorizedAlways:
    case platform::AuthorizationStatus::authorizedWhenInUse:
        manager->removeErrors({LOCATION_PERMISSION_DENIED_ERROR_CODE});
        break;
    // notDetermined leaves any earlier error as it stands.
    case platform::AuthorizationStatus::notDetermined: break;
    }
}

} // namespace orvane
