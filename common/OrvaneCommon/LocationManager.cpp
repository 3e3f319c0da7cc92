/*
 * Forwards each call to one platform location service, given at construction or taken from the
 * installed platform, and answers with a fixed neutral value when there is none. The service
 * pointer is const and set once, so each method's null check sees the same value for the object's
 * whole life, and nothing else is stored here.
 */
#include "OrvaneCommon/LocationManager.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "platform/Platform.hpp"

namespace orvane {
namespace {
constexpr const char* kLogSource = "common/OrvaneCommon/LocationManager";
} // namespace

// Delegates to the other constructor, so a platform without a location service gets the warning
// below rather than a failure.
LocationManager::LocationManager() : LocationManager(platform::services()->location) {}

LocationManager::LocationManager(std::shared_ptr<platform::LocationService> service) : service_(std::move(service)) {
    // A missing service is allowed and only logged at construction; every method below tests
    // service_ itself instead of failing.
    if (!service_) {
        GlobalLogger::shared().warning(
            [] { return LogItems{"LocationManager - no location service on this platform"}; }, kLogSource, "init()",
            __LINE__);
    }
}

std::vector<platform::RegionPtr> LocationManager::monitoredRegions() const {
    return service_ ? service_->monitoredRegions() : std::vector<platform::RegionPtr>{};
}

std::vector<platform::BeaconRegionPtr> LocationManager::rangedRegions() const {
    return service_ ? service_->rangedRegions() : std::vector<platform::BeaconRegionPtr>{};
}

void LocationManager::startMonitoring(const platform::Region& region) {
    if (service_) service_->startMonitoring(region);
}

void LocationManager::stopMonitoring(const platform::Region& region) {
    if (service_) service_->stopMonitoring(region);
}

void LocationManager::startRangingBeacons(const platform::BeaconRegion& region) {
    if (service_) service_->startRangingBeacons(region);
}

void LocationManager::stopRangingBeacons(const platform::BeaconRegion& region) {
    if (service_) service_->stopRangingBeacons(region);
}

platform::AuthorizationStatus LocationManager::authorizationStatus() const {
    return service_ ? service_->authorizationStatus() : platform::AuthorizationStatus::notDetermined;
}

platform::AccuracyAuthorization LocationManager::accuracyAuthorization() const {
    return service_ ? service_->accuracyAuthorization() : platform::AccuracyAuthorization::fullAccuracy;
}

bool LocationManager::locationServicesEnabled() const {
    // The && short-circuits, so a missing service reads as false without any call into it.
    return service_ && service_->locationServicesEnabled();
}

} // namespace orvane
