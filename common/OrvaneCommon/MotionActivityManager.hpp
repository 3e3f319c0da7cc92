#pragma once

#include "OrvaneCommon/MotionRequestDelegate.hpp"
#include "platform/MotionService.hpp"

#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// The kit's door to the device's activity service.
// Thread-safe. Handlers are called on the activity service's thread.
class MotionActivityManager {
public:
    // Over the installed platform's motion service (none: unavailable).
    MotionActivityManager();
    explicit MotionActivityManager(std::shared_ptr<platform::MotionService> service);
    virtual ~MotionActivityManager() = default;

    // Adds a listener asked to (re)start updates by requestMotion(). Held
    // weakly: a listener that went away is skipped. Registering twice keeps
    // the listener once.
    virtual void registerMotionRequestDelegate(const std::shared_ptr<MotionRequestDelegate>& delegate);

    // The service exists on the device and the user has authorised it.
    virtual bool isAvailable() const;

    // Live updates; a new call replaces the previous handler. Does nothing
    // without a service.
    virtual void startActivityUpdates(platform::MotionService::ActivityHandler handler);
    virtual void stopActivityUpdates();

    // Activities between two dates (seconds since 1970). The handler is
    // called exactly once; without a service, with no activities and no error.
    virtual void queryActivities(double from, double to, platform::MotionService::HistoryHandler handler);

    // Asks every registered listener onMotionRequest() (for instance once the
    // user granted the permission), in registration order.
    virtual void requestMotion();

private:
    std::shared_ptr<platform::MotionService> service_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<MotionRequestDelegate>> delegates_; // guarded by mutex_
};

} // namespace orvane
