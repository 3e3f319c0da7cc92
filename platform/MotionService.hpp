#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One motion-activity sample of the device's activity service.
struct MotionActivity {
    double startDate = 0; // seconds since 1970
    bool stationary = false;
    bool walking = false;
    bool running = false;
    bool automotive = false;
    bool cycling = false;
    bool unknown = false;
    int confidence = 0; // 0 low, 1 medium, 2 high (other values may appear)
};

struct MotionError {
    int code = 0;
    std::string localizedDescription;
};

enum class MotionAuthorizationStatus { notDetermined, restricted, denied, authorized };

// The device's activity service.
class MotionService {
public:
    using ActivityHandler = std::function<void(std::optional<MotionActivity>)>;
    using HistoryHandler = std::function<void(std::optional<std::vector<MotionActivity>>, std::optional<MotionError>)>;

    virtual ~MotionService() = default;

    // Whether the device has an activity service at all.
    virtual bool isActivityAvailable() const = 0;
    virtual MotionAuthorizationStatus authorizationStatus() const = 0;

    // Live updates, on the service's thread. A new call replaces the handler
    // of the previous one.
    virtual void startActivityUpdates(ActivityHandler handler) = 0;
    virtual void stopActivityUpdates() = 0;

    // The activities between two dates (seconds since 1970), oldest first.
    // The handler is always called exactly once, on the service's thread,
    // possibly with both activities and an error.
    virtual void queryActivities(double from, double to, HistoryHandler handler) = 0;
};

} // namespace platform
