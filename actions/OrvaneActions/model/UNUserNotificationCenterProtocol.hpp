#pragma once

#include "platform/NotificationCenter.hpp"

#include <string>
#include <vector>

namespace orvane {

// The notification-centre operations a stand-in centre offers, in the
// platform centre's own terms (see platform::NotificationCenter for what each
// promises).
class UNUserNotificationCenterProtocol {
public:
    virtual ~UNUserNotificationCenterProtocol() = default;
    virtual void getDeliveredNotifications(platform::NotificationCenter::DeliveredHandler completionHandler) = 0;
    virtual void removeDeliveredNotifications(const std::vector<std::string>& identifiers) = 0;
    virtual void add(platform::NotificationRequest request,
                     platform::NotificationCenter::AddCompletion completionHandler) = 0;
    virtual void removePendingNotificationRequests(const std::vector<std::string>& identifiers) = 0;
};

} // namespace orvane
