/*
 * Forwards ranged place lists to the registered foreground delegates only while the atomic
 * foreground flag is set and a detection manager identity is present. The delegate list and the
 * identity share one mutex and are read as copies, so the delegates run without the lock held.
 */
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierInForeground.hpp"

#include <utility>

namespace orvane {

void RangeNotifierInForeground::registerPlaceInProximityInForeground(
    const AnyPlaceInProximityInForegroundDelegate& delegate) {
    std::lock_guard lock(mutex_);
    placeInProximityForegroundList_.push_back(delegate);
}

void RangeNotifierInForeground::onAppInBackground() {
    isInForeground_.store(false);
}

void RangeNotifierInForeground::onAppInForeground() {
    isInForeground_.store(true);
}

void RangeNotifierInForeground::placesInProximity(const std::vector<PlacePtr>& places) {
    if (!isInForeground_.load()) return;
    // Both reads return copies taken under the mutex. A delegate that registers another delegate
    // or replaces the identity during the loop therefore does not block on the lock; the change
    // only affects the next list.
    auto identity = detectionManager();
    if (!identity) return;
    for (auto& delegate : placeInProximityForegroundList()) {
        delegate.placesInProximityInForeground(*identity, places);
    }
}

std::optional<AnyDetectionManager> RangeNotifierInForeground::detectionManager() const {
    std::lock_guard lock(mutex_);
    return detectionManager_;
}

void RangeNotifierInForeground::setDetectionManager(std::optional<AnyDetectionManager> detectionManager) {
    std::lock_guard lock(mutex_);
    detectionManager_.swap(detectionManager); // the one replaced is released after the lock
}

std::vector<AnyPlaceInProximityInForegroundDelegate> RangeNotifierInForeground::placeInProximityForegroundList() const {
    std::lock_guard lock(mutex_);
    return placeInProximityForegroundList_;
}

} // namespace orvane
