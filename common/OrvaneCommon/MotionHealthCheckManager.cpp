/*
 * Checks whether the motion service is usable each time the activity manager requests motion or
 * the app comes to the foreground, and adds or clears one error on the host's health-check
 * manager. Both triggers run the same check; going to the background does nothing.
 */
#include "OrvaneCommon/MotionHealthCheckManager.hpp"

namespace orvane {

MotionHealthCheckManager::MotionHealthCheckManager()
    : MotionHealthCheckManager(std::make_shared<MotionActivityManager>()) {}

// A null activity manager is replaced by one over the installed platform, so check() uses it
// unchecked.
MotionHealthCheckManager::MotionHealthCheckManager(std::shared_ptr<MotionActivityManager> motionActivityManager)
    : motionActivityManager_(motionActivityManager ? std::move(motionActivityManager)
                                                   : std::make_shared<MotionActivityManager>()) {}

void MotionHealthCheckManager::setProximityHealthCheckManager(std::shared_ptr<ProximityHealthCheckManager> manager) {
    std::lock_guard lock(mutex_);
    // The manager replaced, the host's, is released with `manager` after the lock.
    healthCheckManager_.swap(manager);
}

void MotionHealthCheckManager::onMotionRequest() {
    check();
}

void MotionHealthCheckManager::onAppInForeground() {
    check();
}

void MotionHealthCheckManager::onAppInBackground() {}

void MotionHealthCheckManager::check() {
    std::shared_ptr<ProximityHealthCheckManager> manager;
    {
        std::lock_guard lock(mutex_);
        // Taken under the lock and used after it, so the host's manager is never called with
        // mutex_ held.
        manager = healthCheckManager_;
    }
    if (!manager) return;
    if (motionActivityManager_->isAvailable()) {
        manager->removeErrors({MOTION_UNAVAILABLE_ERROR_CODE});
    } else {
        manager->addError(MOTION_UNAVAILABLE_ERROR_CODE, MOTION_UNAVAILABLE_MESSAGE);
    }
}

} // namespace orvane
