/*
 * Wraps the platform motion service, falling back to no-ops, false or an empty history when there
 * is none. It also keeps a weakly held list of listeners that requestMotion asks to restart
 * updates. Registration and requestMotion share mutex_ over that list. requestMotion locks the
 * live listeners into a local copy under the lock and calls them after releasing it, so a listener
 * may register others during its call.
 */
#include "OrvaneCommon/MotionActivityManager.hpp"

#include "platform/Platform.hpp"

#include <algorithm>

namespace orvane {

MotionActivityManager::MotionActivityManager() : MotionActivityManager(platform::services()->motion) {}

MotionActivityManager::MotionActivityManager(std::shared_ptr<platform::MotionService> service)
    : service_(std::move(service)) {}

void MotionActivityManager::registerMotionRequestDelegate(const std::shared_ptr<MotionRequestDelegate>& delegate) {
    // A null listener is ignored rather than stored as an already expired entry.
    if (!delegate) return;
    std::lock_guard lock(mutex_);
    // Compared by owner, without locking: a pointer locked here could be
    // another delegate's last one, and its destructor would run under the lock.
    const bool known = std::any_of(delegates_.begin(), delegates_.end(), [&](const auto& weak) {
        return !weak.owner_before(delegate) && !delegate.owner_before(weak);
    });
    // Expired entries are not removed here; requestMotion skips them.
    if (!known) delegates_.push_back(delegate);
}

bool MotionActivityManager::isAvailable() const {
    // All three must hold: a present but unauthorised service reports false, which the motion
    // health check turns into an error.
    return service_ && service_->isActivityAvailable() &&
           service_->authorizationStatus() == platform::MotionAuthorizationStatus::authorized;
}

void MotionActivityManager::startActivityUpdates(platform::MotionService::ActivityHandler handler) {
    if (service_) service_->startActivityUpdates(std::move(handler));
}

void MotionActivityManager::stopActivityUpdates() {
    if (service_) service_->stopActivityUpdates();
}

void MotionActivityManager::queryActivities(double from, double to, platform::MotionService::HistoryHandler handler) {
    if (!handler) return;
    if (!service_) {
        // Called at once on the caller's thread with an empty list and no error, so the handler
        // still runs exactly once.
        handler(std::vector<platform::MotionActivity>{}, std::nullopt);
        return;
    }
    service_->queryActivities(from, to, std::move(handler));
}

void MotionActivityManager::requestMotion() {
    std::vector<std::shared_ptr<MotionRequestDelegate>> live;
    {
        std::lock_guard lock(mutex_);
        for (const auto& weak : delegates_) {
            if (auto delegate = weak.lock()) live.push_back(std::move(delegate));
        }
    }
    for (const auto& delegate : live) delegate->onMotionRequest();
}

} // namespace orvane
