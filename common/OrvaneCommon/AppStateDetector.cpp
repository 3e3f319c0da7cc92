/*
 * Keeps weak delegates under a mutex and relays only actual changes of state. relay records the
 * new state, prunes expired delegates, and snapshots the live ones as strong pointers under the
 * lock. It then calls the delegates after the lock is released. A delegate registered while a
 * relay is in progress is not told of that change.
 */
#include "OrvaneCommon/AppStateDetector.hpp"

#include <algorithm>

namespace orvane {

void AppStateDetector::registerAppStateDelegate(const std::shared_ptr<AppStateDelegate>& delegate) {
    if (!delegate) return;
    std::lock_guard lock(mutex_);
    // Compared by owner, without locking: a pointer locked here could be
    // another delegate's last one, and its destructor would run under the lock.
    const bool known = std::any_of(delegates_.begin(), delegates_.end(), [&](const std::weak_ptr<AppStateDelegate>& d) {
        return !d.owner_before(delegate) && !delegate.owner_before(d);
    });
    // A duplicate registration is dropped, so each delegate keeps its original place in the order.
    if (!known) delegates_.push_back(delegate);
}

void AppStateDetector::applicationDidBecomeActive() {
    relay(true);
}

void AppStateDetector::applicationDidEnterBackground() {
    relay(false);
}

std::optional<bool> AppStateDetector::isInForeground() const {
    std::lock_guard lock(mutex_);
    return foreground_;
}

void AppStateDetector::relay(bool foreground) {
    std::vector<std::shared_ptr<AppStateDelegate>> delegates;
    {
        std::lock_guard lock(mutex_);
        // A repeated state returns before pruning, so expired delegates are forgotten only on a
        // change.
        if (foreground_ == foreground) return;
        foreground_ = foreground;
        std::erase_if(delegates_, [](const std::weak_ptr<AppStateDelegate>& d) { return d.expired(); });
        for (const auto& delegate : delegates_) {
            // Holding strong pointers keeps each delegate alive through its call. Their releases,
            // and any destructor they trigger, happen after the lock is released.
            if (auto strong = delegate.lock()) delegates.push_back(std::move(strong));
        }
    }
    // Delegates are called in registration order. A delegate that registers another during its
    // call cannot deadlock, because the lock is not held here.
    for (const auto& delegate : delegates) {
        if (foreground) {
            delegate->onAppInForeground();
        } else {
            delegate->onAppInBackground();
        }
    }
}

} // namespace orvane
