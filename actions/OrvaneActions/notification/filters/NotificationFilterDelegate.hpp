#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"

#include <memory>
#include <string>

namespace orvane {

// Told which filter of the global chain refused a notification. The chain
// holds it weakly.
class NotificationFilterDelegate {
public:
    virtual ~NotificationFilterDelegate() = default;
    // A creation was refused by the filter named `filterName`.
    virtual void notificationRefused(const std::string& filterName,
                                     const std::shared_ptr<PlaceNotification>& placeNotification) = 0;
    // A deletion was refused; `placeNotification` may be null.
    virtual void notificationDeletionRefused(const std::string& filterName,
                                             const std::shared_ptr<PlaceNotification>& placeNotification) = 0;
};

} // namespace orvane
