#pragma once

#include "platform/KeyValueStore.hpp"
#include "platform/LocalNotification.hpp"
#include "platform/NotificationCenter.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace orvane {

// The platform's push-registration and notification callbacks, as a host may
// relay them to the kit. Nothing in the kit calls it.
class PushManagerDelegate {
public:
    virtual ~PushManagerDelegate() = default;

    virtual void didRegisterForUserNotifications(const platform::Bytes& deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotificationsWithError(const platform::NotificationError& error) = 0;
    // `userInfo`: the remote notification's payload.
    virtual void didReceiveRemoteNotification(const nlohmann::json& userInfo) = 0;
    virtual void handleAction(const std::string& identifier, const nlohmann::json& remoteNotification) = 0;
    virtual void didReceiveLocalNotification(const platform::LocalNotification& notification) = 0;
    virtual void handleAction(const std::optional<std::string>& identifier,
                              const platform::LocalNotification& notification) = 0;
    virtual void willPresent(const platform::Notification& notification) = 0;
    virtual void didReceive(const platform::NotificationResponse& response) = 0;
};

} // namespace orvane
