#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A file shown with a notification: an image (JPEG, PNG or GIF).
struct NotificationAttachment {
    std::string identifier;
    std::filesystem::path file;
};

// What a notification shows and carries.
struct NotificationContent {
    std::string title;
    std::string body;
    std::vector<NotificationAttachment> attachments;
    // Entries the notification carries back to the application: a JSON
    // object, or null when it carries none.
    nlohmann::json userInfo;
    // Notifications of one thread are grouped together; empty: none.
    std::string threadIdentifier;
    // The name of the sound resource played on delivery; none: silent.
    std::optional<std::string> sound;
};

// Fires once, `seconds` after the request was added.
struct TimeIntervalTrigger {
    double seconds = 0;
    bool repeats = false;
};

// A notification to deliver. A request whose identifier is already pending
// replaces it.
struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    // None: delivered at once (remote notifications come without trigger).
    std::optional<TimeIntervalTrigger> trigger;
};

// A delivered notification.
struct Notification {
    NotificationRequest request;
    double date = 0; // seconds since 1970
};

// The user's answer to a delivered notification: the default action (the
// user tapped the notification), the dismissal (the user swiped it away with
// the dismiss action), or an action the application named.
struct NotificationResponse {
    static constexpr const char* defaultActionIdentifier = "platform.notification.defaultAction";
    static constexpr const char* dismissActionIdentifier = "platform.notification.dismissAction";

    Notification notification;
    std::string actionIdentifier = defaultActionIdentifier;
};

struct NotificationError {
    int code = 0;
    std::string localizedDescription;
};

// What the user allows the application's notifications to do, in the
// platform's order: not asked yet, refused, allowed, allowed quietly until the
// user decides, allowed for a limited time.
enum class NotificationAuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

// How a notification that arrives while the application is active is shown.
struct NotificationPresentationOptions {
    bool badge = false;
    bool sound = false;
    bool alert = false;
};

// The centre's listener. Each callback is optional: the centre calls it only
// when handles...() answers true. Callbacks run on the centre's thread.
class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;

    // A notification arrives while the application is active. REQUIRES: the
    // delegate calls `completion` exactly once, with how to show it.
    virtual bool handlesWillPresent() const { return false; }
    virtual void willPresent(const Notification& /*notification*/,
                             std::function<void(NotificationPresentationOptions)> completion) {
        completion({});
    }

    // The user answered a notification (tapped or dismissed it). REQUIRES:
    // the delegate calls `completion` exactly once.
    virtual bool handlesDidReceive() const { return false; }
    virtual void didReceive(const NotificationResponse& /*response*/, std::function<void()> completion) {
        completion();
    }

    // The user asked for the application's notification settings, from a
    // notification (given) or from the system settings (none).
    virtual bool handlesOpenSettings() const { return false; }
    virtual void openSettings(const std::optional<Notification>& /*notification*/) {}
};

// The platform's notification centre: the requests the application
// scheduled, the notifications delivered and still listed, and one delegate.
//
// Every answer (completions and lists) is given once, later, on the centre's
// thread: never inside the call that asked for it. Thread-safe.
class NotificationCenter {
public:
    using AddCompletion = std::function<void(std::optional<NotificationError>)>;
    using PendingHandler = std::function<void(std::vector<NotificationRequest>)>;
    using DeliveredHandler = std::function<void(std::vector<Notification>)>;
    using AuthorizationHandler = std::function<void(bool granted, std::optional<NotificationError>)>;
    using AuthorizationStatusHandler = std::function<void(NotificationAuthorizationStatus)>;

    virtual ~NotificationCenter() = default;

    // Schedules `request`. `completion` (may be empty) is called exactly once:
    // with no error once the request is pending, with an error when it is
    // refused (no identifier, a trigger of 0 seconds or less, notifications
    // not allowed, an attachment whose file is missing, not a regular file or
    // not an image) and then nothing is scheduled. The centre keeps its own
    // copy of each attachment's file: the caller may delete its file once
    // add() returns.
    virtual void add(NotificationRequest request, AddCompletion completion) = 0;

    // Forgets the pending requests with these identifiers; unknown ones are
    // ignored.
    virtual void removePendingNotificationRequests(const std::vector<std::string>& identifiers) = 0;
    // Takes the delivered notifications with these request identifiers off the
    // list; unknown ones are ignored.
    virtual void removeDeliveredNotifications(const std::vector<std::string>& identifiers) = 0;

    // The pending requests, in the order they were added.
    virtual void getPendingNotificationRequests(PendingHandler handler) = 0;
    // The delivered notifications still listed, oldest first.
    virtual void getDeliveredNotifications(DeliveredHandler handler) = 0;

    // Asks the user to allow notifications (alert, sound, badge).
    virtual void requestAuthorization(AuthorizationHandler handler) = 0;
    // The present authorisation status; asking never prompts the user.
    virtual void getAuthorizationStatus(AuthorizationStatusHandler handler) = 0;

    // The one delegate, held weakly; a new one replaces it, null removes it.
    void setDelegate(std::weak_ptr<NotificationCenterDelegate> delegate) {
        std::lock_guard lock(delegateMutex_);
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<NotificationCenterDelegate> delegate() const {
        std::lock_guard lock(delegateMutex_);
        return delegate_.lock();
    }

private:
    mutable std::mutex delegateMutex_;
    std::weak_ptr<NotificationCenterDelegate> delegate_;
};

} // namespace platform
