#pragma once

#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

// The notification manager's settings: the filter settings that rebuild the
// global chain's active list (none, or an empty list, changes nothing).
class NotificationManagerParameters {
public:
    using FilterParametersList = std::vector<std::shared_ptr<NotificationFilterParameters>>;

    explicit NotificationManagerParameters(std::optional<FilterParametersList> listOfNotificationsFilterParameters)
        : notificationFilterParametersList(std::move(listOfNotificationsFilterParameters)) {}

    // Whether at least one filter setting is given.
    bool isThereAnyNotificationStrategies() const {
        return notificationFilterParametersList && !notificationFilterParametersList->empty();
    }

    std::optional<FilterParametersList> notificationFilterParametersList;
};

} // namespace orvane
