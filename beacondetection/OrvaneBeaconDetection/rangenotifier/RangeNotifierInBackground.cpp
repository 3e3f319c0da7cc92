/*
 * Gates the lists of places seen during background ranging so each armed period yields one report.
 * beforeStartingBackgroundRanging stamps a deadline and arms. placesInProximity drops lists until
 * the deadline and lets one through by disarming with compare-exchange. It then copies the
 * delegates and identity under the mutex, calls the delegates outside it and asks the weakly held
 * stopper to end the period. The flags, delay and deadline are atomics read without the mutex,
 * which guards only the delegate list, the stopper and the identity.
 */
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierInBackground.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"

#include <string>
#include <utility>

namespace orvane {
namespace {

constexpr const char* kLogSource = "beacondetection/OrvaneBeaconDetection/rangenotifier/RangeNotifierInBackground";

} // namespace

RangeNotifierInBackground::RangeNotifierInBackground(std::shared_ptr<const TimeProvider> timeProvider)
    : timeProvider_(std::move(timeProvider)) {}

void RangeNotifierInBackground::registerPlaceInProximityInBackground(
    const AnyPlaceInProximityInBackgroundDelegate& delegate) {
    std::lock_guard lock(mutex_);
    placeInProximityBackgroundList_.push_back(delegate);
}

void RangeNotifierInBackground::onAppInForeground() {
    isInBackground_.store(false);
}

void RangeNotifierInBackground::onAppInBackground() {
    isInBackground_.store(true);
}

void RangeNotifierInBackground::updateParameters(std::shared_ptr<BackgroundConsumerParameters> parameters) {
    if (parameters) securityDelayBeforeDispatching_.store(parameters->securityDelayBeforeDispatching());
}

void RangeNotifierInBackground::beforeStartingBackgroundRanging() {
    // The instant first: a list that sees the notifier armed must also see
    // this period's instant, not the last period's (already past).
    timeToWaitBeforeDispatching_.store(timeProvider_->getTime() + securityDelayBeforeDispatching_.load());
    isRanging_.store(true);
    GlobalLogger::shared().debug([] { return LogItems{"Before start ranging in background"}; }, kLogSource,
                                 "beforeStartingBackgroundRanging()", __LINE__);
}

void RangeNotifierInBackground::placesInProximity(const std::vector<PlacePtr>& places) {
    // Lists outside an armed period, or while in foreground, are dropped without a log and leave
    // the notifier armed.
    if (!isRanging_.load() || !isInBackground_.load()) return;

    const double now = timeProvider_->getTime();
    const double until = timeToWaitBeforeDispatching_.load();
    // The deadline itself still drops. With a 3-second delay armed at 100.0, a list at 103.0 is
    // dropped and one at 103.5 passes.
    if (now <= until) {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{NumberUtils::doubleText(until - timeProvider_->getTime()) +
                                " to wait before dispatching places"};
            },
            kLogSource, "placesInProximity(places:)", __LINE__);
        return;
    }

    // One dispatch per armed period, even if two lists race past the gate.
    bool armed = true;
    // compare_exchange_strong writes false only if it still reads true. A list that lost the race
    // sees false and returns, so the delegates get one list per period.
    if (!isRanging_.compare_exchange_strong(armed, false)) return;

    std::vector<AnyPlaceInProximityInBackgroundDelegate> delegates;
    std::optional<AnyDetectionManager> identity;
    {
        // The copies are taken under the lock so the delegates are called with the mutex released.
        std::lock_guard lock(mutex_);
        delegates = placeInProximityBackgroundList_;
        identity = detectionManager_;
    }
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{std::to_string(places.size()) + " place(s) dispatch to " +
                            std::to_string(delegates.size()) + " background listener"};
        },
        kLogSource, "placesInProximity(places:)", __LINE__);
    if (identity) {
        for (auto& delegate : delegates) delegate.placesInProximityInBackground(*identity, places);
    }
    stopRanging();
}

void RangeNotifierInBackground::stopRanging() {
    // This is already false when called from placesInProximity. An outside call disarms here,
    // before the stopper runs.
    isRanging_.store(false);
    std::shared_ptr<BackgroundRangingStopper> stopper;
    {
        std::lock_guard lock(mutex_);
        // lock() gives null once the stopper is gone. The call itself happens after the mutex is
        // released.
        stopper = backgroundRangingStopper_.lock();
    }
    if (stopper) stopper->stopRangingInBackground();
}

std::vector<AnyPlaceInProximityInBackgroundDelegate> RangeNotifierInBackground::placeInProximityBackgroundList() const {
    std::lock_guard lock(mutex_);
    return placeInProximityBackgroundList_;
}

void RangeNotifierInBackground::setBackgroundRangingStopper(std::weak_ptr<BackgroundRangingStopper> stopper) {
    std::lock_guard lock(mutex_);
    backgroundRangingStopper_ = std::move(stopper);
}

std::optional<AnyDetectionManager> RangeNotifierInBackground::detectionManager() const {
    std::lock_guard lock(mutex_);
    return detectionManager_;
}

void RangeNotifierInBackground::setDetectionManager(std::optional<AnyDetectionManager> detectionManager) {
    std::lock_guard lock(mutex_);
    detectionManager_.swap(detectionManager); // the one replaced is released after the lock
}

} // namespace orvane
