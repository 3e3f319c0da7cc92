#pragma once

#include "OrvaneActions/notification/PushManagerDelegate.hpp"

namespace orvane {

// The kit's default relay of push callbacks: each returns at once and does
// nothing (reads, stores, logs and calls nothing). A host that wants them
// handled relays them to an implementation of its own.
class PushManager : public PushManagerDelegate {
public:
    void didRegisterForUserNotifications(const platform::Bytes& /*deviceToken*/) override {}
    void didFailToRegisterForRemoteNotificationsWithError(const platform::NotificationError& /*error*/) override {}
    void didReceiveRemoteNotification(const nlohmann::json& /*userInfo*/) override {}
    void handleAction(const std::string& /*identifier*/, const nlohmann::json& /*remoteNotification*/) override {}
    void didReceiveLocalNotification(const platform::LocalNotification& /*notification*/) override {}
    void handleAction(const std::optional<std::string>& /*identifier*/,
                      const platform::LocalNotification& /*notification*/) override {}
    void willPresent(const platform::Notification& /*notification*/) override {}
    void didReceive(const platform::NotificationResponse& /*response*/) override {}
};

} // namespace orvane
