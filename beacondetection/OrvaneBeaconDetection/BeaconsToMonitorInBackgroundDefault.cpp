/*
 * Keeps, under one mutex, the last places from the registered detection manager, the last contents
 * and the list size, and turns them into beacons for the registered region manager. Setters only
 * store. monitorBeacons copies the state under the lock, runs the static choose on the copies
 * outside it, hands the result over, and loops while new requests arrived meanwhile. Background
 * contents and going to background start that path; getBeaconsToMonitor runs the same choice
 * without applying it. Replaced values are moved into locals declared before the lock, so their
 * destructors run after it is released.
 */
#include "OrvaneBeaconDetection/BeaconsToMonitorInBackgroundDefault.hpp"

#include <string>
#include <unordered_set>
#include <utility>

namespace orvane {

void BeaconsToMonitorInBackgroundDefault::registerDetectionManager(const AnyDetectionManager& detectionManager) {
    std::optional<AnyDetectionManager> dropped; // released after the lock
    std::lock_guard lock(mutex_);
    dropped.swap(detectionManager_);
    detectionManager_ = detectionManager;
}

void BeaconsToMonitorInBackgroundDefault::registerBeaconRegionManager(
    std::shared_ptr<BeaconRegionManager> beaconRegionManager) {
    std::lock_guard lock(mutex_);
    beaconRegionManager_.swap(beaconRegionManager); // the one replaced is released after the lock
}

void BeaconsToMonitorInBackgroundDefault::monitorBeacons() {
    {
        std::lock_guard lock(mutex_);
        // This is set even when another call is applying. That call sees it at its next check and
        // makes one more choice from the newest state, so requests that arrive meanwhile collapse
        // into one.
        choiceDue_ = true;
        if (applying_) return; // the call applying chooses again before it returns
        applying_ = true;
    }
    try {
        for (;;) {
            std::int64_t listSize = 0;
            std::vector<PlacePtr> places;
            std::vector<PlaceContentPtr> contents;
            std::shared_ptr<BeaconRegionManager> regionManager;
            {
                std::lock_guard lock(mutex_);
                // The loop ends normally only here, and it clears applying_ in the same locked
                // step that finds nothing due. A request set just before cannot be lost between
                // the check and the clear.
                if (!choiceDue_) {
                    applying_ = false;
                    return;
                }
                choiceDue_ = false;
                listSize = listSize_;
                // These are copies, not references. choose reads them and the region manager runs
                // after the lock is released, while setters may replace the fields.
                places = lastPlaces_;
                contents = lastContents_;
                regionManager = beaconRegionManager_;
            }
            auto beacons = choose(listSize, places, contents);
            if (regionManager) regionManager->updateMonitoredBeaconRegions(beacons);
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        applying_ = false;
        throw;
    }
}

std::vector<std::shared_ptr<PlaceBeacon>> BeaconsToMonitorInBackgroundDefault::getBeaconsToMonitor() const {
    std::int64_t listSize = 0;
    std::vector<PlacePtr> places;
    std::vector<PlaceContentPtr> contents;
    {
        std::lock_guard lock(mutex_);
        listSize = listSize_;
        places = lastPlaces_;
        contents = lastContents_;
    }
    return choose(listSize, places, contents);
}

std::vector<std::shared_ptr<PlaceBeacon>> BeaconsToMonitorInBackgroundDefault::choose(
    std::int64_t listSize, const std::vector<PlacePtr>& places, const std::vector<PlaceContentPtr>& contents) {
    std::vector<std::shared_ptr<PlaceBeacon>> result;
    // A place is chosen once however many contents it has, and however many
    // times it was reported: the limit counts distinct beacons.
    std::unordered_set<std::string> chosenIds;
    // Checked with == only after a push, when the size is at least 1. A list size of 0 or below
    // therefore never matches and sets no limit.
    auto full = [&] { return static_cast<std::int64_t>(result.size()) == listSize; };
    auto take = [&](const PlacePtr& place) {
        auto beacon = std::dynamic_pointer_cast<PlaceBeacon>(place);
        if (!beacon) return false;
        // insert reports false for an id already chosen. A place reached again through another
        // content, or through a repeated entry, is not added twice.
        if (!chosenIds.insert(beacon->getId()).second) return false;
        result.push_back(std::move(beacon));
        return true;
    };

    // Example with list size 2, contents [one for place B] and places [A, B, C]: this loop takes
    // B. The loop below skips B, takes A and stops full, giving [B, A].
    for (const auto& content : contents) {
        if (!content) continue;
        const std::string placeId = content->getPlaceId();
        for (const auto& place : places) {
            if (!place || place->getId() != placeId) continue;
            if (take(place) && full()) return result;
        }
    }
    for (const auto& place : places) {
        if (place && take(place) && full()) break;
    }
    return result;
}

void BeaconsToMonitorInBackgroundDefault::keepPlacesLocked(const AnyDetectionManager& detectionManager,
                                                           const std::vector<PlacePtr>& places,
                                                           std::vector<PlacePtr>& dropped) {
    // Places from any other manager are ignored, and so are places from any manager when none is
    // registered.
    if (detectionManager_ && *detectionManager_ == detectionManager) {
        dropped.swap(lastPlaces_);
        lastPlaces_ = places;
    }
}

void BeaconsToMonitorInBackgroundDefault::placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                                                        const std::vector<PlacePtr>& places) {
    std::vector<PlacePtr> dropped; // released after the lock
    std::lock_guard lock(mutex_);
    keepPlacesLocked(detectionManager, places, dropped);
}

void BeaconsToMonitorInBackgroundDefault::placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                                                        const std::vector<PlacePtr>& places) {
    std::vector<PlacePtr> dropped; // released after the lock
    std::lock_guard lock(mutex_);
    keepPlacesLocked(detectionManager, places, dropped);
}

void BeaconsToMonitorInBackgroundDefault::proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) {
    {
        std::vector<PlaceContentPtr> dropped; // released after the lock
        std::lock_guard lock(mutex_);
        dropped.swap(lastContents_);
        lastContents_ = contents;
    }
    // The scope above ends first because monitorBeacons locks mutex_ itself, and std::mutex is not
    // recursive.
    monitorBeacons();
}

void BeaconsToMonitorInBackgroundDefault::proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) {
    std::vector<PlaceContentPtr> dropped; // released after the lock
    std::lock_guard lock(mutex_);
    dropped.swap(lastContents_);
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
