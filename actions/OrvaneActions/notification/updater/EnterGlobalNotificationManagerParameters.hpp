#pragma once

#include "OrvaneActions/notification/updater/NotificationManagerParameters.hpp"

#include <memory>
#include <utility>

namespace orvane {

// The notification settings the host hands the facade: whether notifications
// are on, whether displayed ones accumulate, and the filter settings.
class EnterGlobalNotificationManagerParameters {
public:
    EnterGlobalNotificationManagerParameters(
        bool isEnterNotificationActive, bool accumulateNotifs,
        std::shared_ptr<NotificationManagerParameters> notificationManagerParameters)
        : isEnterNotificationActive(isEnterNotificationActive),
          accumulateNotifs(accumulateNotifs),
          notificationManagerParameters(std::move(notificationManagerParameters)) {}

    bool isEnterNotificationActive;
    bool accumulateNotifs;
    // Null: no filter settings.
    std::shared_ptr<NotificationManagerParameters> notificationManagerParameters;
};

} // namespace orvane
