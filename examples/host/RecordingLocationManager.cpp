/*
 * Overrides the four region calls of the kit's location manager so that each writes one account
 * line of kind "region" and then defers to the base class, which does the real work.
 */
#include "host/RecordingLocationManager.hpp"

namespace host {

RecordingLocationManager::RecordingLocationManager(std::shared_ptr<platform::LocationService> service,
                                                   std::shared_ptr<Account> account, RegionLabel label)
    : orvane::LocationManager(std::move(service)), account_(std::move(account)), label_(std::move(label)) {}

void RecordingLocationManager::write(const std::string& action, const std::string& text,
                                     const platform::Region& region) {
    // The text ends with the label the host gives the region identifier, e.g. "ranging started:"
    // followed by that label; the fields keep the raw identifier.
    account_->record("region", text + " " + label_(region.identifier()), [&] {
        return Account::Fields{{"action", action}, {"region", region.identifier()}};
    });
}

void RecordingLocationManager::startMonitoring(const platform::Region& region) {
    write("startMonitoring", "monitoring started:", region);
    // Recorded before the base call, so the line comes ahead of anything that call writes.
    orvane::LocationManager::startMonitoring(region);
}

void RecordingLocationManager::stopMonitoring(const platform::Region& region) {
    write("stopMonitoring", "monitoring stopped:", region);
    orvane::LocationManager::stopMonitoring(region);
}

void RecordingLocationManager::startRangingBeacons(const platform::BeaconRegion& region) {
    write("startRanging", "ranging started:", region);
    orvane::LocationManager::startRangingBeacons(region);
}

void RecordingLocationManager::stopRangingBeacons(const platform::BeaconRegion& region) {
    write("stopRanging", "ranging stopped:", region);
    orvane::LocationManager::stopRangingBeacons(region);
}

} // namespace host
