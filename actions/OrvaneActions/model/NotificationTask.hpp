#pragma once

#include "OrvaneActions/model/DisplayPlaceNotificationDelegate.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"

#include <memory>

namespace orvane {

// Prepares a place notification before it is scheduled (fetching its image,
// for instance).
class NotificationTask {
public:
    virtual ~NotificationTask() = default;
    // Returns at once. The delegate's displayPlaceNotification() is called
    // exactly once per launch, with the prepared notification; the task keeps
    // the delegate until then.
    virtual void launchNotificationTask(
        const std::shared_ptr<PlaceNotification>& placeNotification,
        const std::shared_ptr<DisplayPlaceNotificationDelegate>& displayPlaceNotificationDelegate) = 0;
};

} // namespace orvane
