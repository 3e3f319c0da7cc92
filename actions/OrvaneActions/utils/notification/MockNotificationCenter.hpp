#pragma once

#include "OrvaneActions/model/UNUserNotificationCenterProtocol.hpp"
#include "platform/ForkSafeMutex.hpp"
#include "platform/NotificationCenter.hpp"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// A notification centre inside the process that shows nothing: it writes a
// debug trace line for each request it is handed and keeps one weak delegate,
// so that the kit's listeners can be driven without the platform's centre.
// Unlike the platform's centre it answers inline, inside the call.
// Thread-safe.
class MockNotificationCenter final : public UNUserNotificationCenterProtocol {
public:
    MockNotificationCenter() = default;

    // The process's mock centre.
    static std::shared_ptr<MockNotificationCenter> shared();

    // Answers an empty list at once (nothing is ever delivered here).
    void getDeliveredNotifications(platform::NotificationCenter::DeliveredHandler completionHandler) override;
    // Traces "Remove notification..."; nothing else.
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers) override;
    // Traces "Add notification...", then calls `completionHandler` (when
    // given) with no error. Nothing is scheduled.
    void add(platform::NotificationRequest request,
             platform::NotificationCenter::AddCompletion completionHandler) override;
    // Traces "remove pending notification..."; nothing else.
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers) override;
    // Traces the open-settings request; nobody is told.
    void openSettings(const std::optional<platform::Notification>& notification);

    // The delegate, held weakly; null removes it.
    void setDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate);
    // The delegate while it is alive, null otherwise.
    std::shared_ptr<platform::NotificationCenterDelegate> delegate() const;
    void registerDelegate(const std::shared_ptr<platform::NotificationCenterDelegate>& delegate) {
        setDelegate(delegate);
    }
    std::shared_ptr<platform::NotificationCenterDelegate> getDelegate() const { return delegate(); }

    // Simulates a notification displayed in foreground: when the delegate is
    // alive and is a NotificationDelegateDispatcher, its display delegate
    // (when alive) is told with `userInfo`. Otherwise nothing.
    void notifyDisplayToNotificationManager(const std::optional<nlohmann::json>& userInfo);

private:
    // Fork-safe: nothing else is taken under it.
    mutable platform::ForkSafeMutex mutex_{platform::ForkRank::leaf};
    std::weak_ptr<platform::NotificationCenterDelegate> delegate_; // guarded by mutex_
};

} // namespace orvane
