#include "OrvaneBeaconDetection/BeaconsToMonitorInBackgroundDefault.hpp"

#include <string>
#include <unordered_set>
#include <utility>

namespace orvane {

void BeaconsToMonitorInBackgroundDefault::registerDetectionManager(const AnyDetectionManager& detectionManager) {
    std::lock_guard lock(mutex_);
    detectionManager_ = detectionManager;
}

void BeaconsToMonitorInBackgroundDefault::registerBeaconRegionManager(
    std::shared_ptr<BeaconRegionManager> beaconRegionManager) {
    std::lock_guard lock(mutex_);
    beaconRegionManager_ = std::move(beaconRegionManager);
}

void BeaconsToMonitorInBackgroundDefault::monitorBeacons() {
    std::lock_guard lock(mutex_);
    monitorBeaconsLocked();
}

void BeaconsToMonitorInBackgroundDefault::monitorBeaconsLocked() {
    auto beacons = chooseLocked();
    if (beaconRegionManager_) beaconRegionManager_->updateMonitoredBeaconRegions(beacons);
}

std::vector<std::shared_ptr<PlaceBeacon>> BeaconsToMonitorInBackgroundDefault::getBeaconsToMonitor() const {
    std::lock_guard lock(mutex_);
    return chooseLocked();
}

std::vector<std::shared_ptr<PlaceBeacon>> BeaconsToMonitorInBackgroundDefault::chooseLocked() const {
    std::vector<std::shared_ptr<PlaceBeacon>> result;
    // A place is chosen once however many contents it has, and however many
    // times it was reported: the limit counts distinct beacons.
    std::unordered_set<std::string> chosenIds;
    auto full = [&] { return static_cast<std::int64_t>(result.size()) == listSize_; };
    auto choose = [&](const PlacePtr& place) {
        auto beacon = std::dynamic_pointer_cast<PlaceBeacon>(place);
        if (!beacon) return false;
        if (!chosenIds.insert(beacon->getId()).second) return false;
        result.push_back(std::move(beacon));
        return true;
    };

    for (const auto& content : lastContents_) {
        if (!content) continue;
        const std::string placeId = content->getPlaceId();
        for (const auto& place : lastPlaces_) {
            if (!place || place->getId() != placeId) continue;
            if (choose(place) && full()) return result;
        }
    }
    for (const auto& place : lastPlaces_) {
        if (place && choose(place) && full()) break;
    }
    return result;
}

void BeaconsToMonitorInBackgroundDefault::keepPlacesLocked(const AnyDetectionManager& detectionManager,
                                                           const std::vector<PlacePtr>& places) {
    if (detectionManager_ && *detectionManager_ == detectionManager) lastPlaces_ = places;
}

void BeaconsToMonitorInBackgroundDefault::placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                                                        const std::vector<PlacePtr>& places) {
    std::lock_guard lock(mutex_);
    keepPlacesLocked(detectionManager, places);
}

void BeaconsToMonitorInBackgroundDefault::placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                                                        const std::vector<PlacePtr>& places) {
    std::lock_guard lock(mutex_);
    keepPlacesLocked(detectionManager, places);
}

void BeaconsToMonitorInBackgroundDefault::proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) {
    std::lock_guard lock(mutex_);
    lastContents_ = contents;
    monitorBeaconsLocked();
}

void BeaconsToMonitorInBackgroundDefault::proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) {
    std::lock_guard lock(mutex_);
    lastContents_ = contents;
}

void BeaconsToMonitorInBackgroundDefault::updateParameters(std::shared_ptr<BeaconsToMonitorParameters> parameters) {
    if (!parameters) return;
    std::lock_guard lock(mutex_);
    listSize_ = parameters->listSize();
}

void BeaconsToMonitorInBackgroundDefault::onAppInForeground() {}

void BeaconsToMonitorInBackgroundDefault::onAppInBackground() {
    monitorBeacons();
}

std::int64_t BeaconsToMonitorInBackgroundDefault::listSize() const {
    std::lock_guard lock(mutex_);
    return listSize_;
}

std::vector<PlacePtr> BeaconsToMonitorInBackgroundDefault::lastPlaces() const {
    std::lock_guard lock(mutex_);
    return lastPlaces_;
}

std::vector<PlaceContentPtr> BeaconsToMonitorInBackgroundDefault::lastContents() const {
    std::lock_guard lock(mutex_);
    return lastContents_;
}

} // namespace orvane
