#pragma once

#include <atomic>
#include <memory>

namespace platform {
class NotificationCenter;
class NotificationCenterDelegate;
} // namespace platform

namespace orvane {

// Chooses the notification centre whose delegate the kit reads and sets: the
// platform's installed centre when useNotificationCenter is true, the
// in-process MockNotificationCenter::shared() otherwise. Thread-safe.
class NotificationDelegateHolder {
public:
    // useNotificationCenter starts true.
    NotificationDelegateHolder() = default;

    // The process's holder (useNotificationCenter true unless changed).
    static std::shared_ptr<NotificationDelegateHolder> shared();

    // The installed platform's notification centre; null when no platform is
    // installed or it keeps no notifications.
    static std::shared_ptr<platform::NotificationCenter> platformCenter();

    bool useNotificationCenter() const { return useNotificationCenter_.load(); }
    void setUseNotificationCenter(bool use) { useNotificationCenter_.store(use); }

    // The chosen centre's delegate; null when it has none, or when the
    // platform's centre is chosen and there is none.
    std::shared_ptr<platform::NotificationCenterDelegate> delegate() const;
    // Sets the chosen centre's (weak) delegate; null removes it. Does nothing
    // when the platform's centre is chosen and there is none.
    void setDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate);

private:
    std::atomic<bool> useNotificationCenter_{true};
};

} // namespace orvane
