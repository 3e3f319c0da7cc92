#pragma once

#include "OrvaneActions/model/NotificationTask.hpp"

#include <memory>

namespace orvane {

// The kit's notification task. For now every notification is shown without
// an image. No state; any thread.
class NotificationImageTask final : public NotificationTask {
public:
    NotificationImageTask() = default;

    // Calls the delegate's displayPlaceNotification() once, before returning
    // and on the caller's thread, with a new PlaceNotificationImage holding the
    // notification and no image. A null delegate is not called.
    void launchNotificationTask(
        const std::shared_ptr<PlaceNotification>& placeNotification,
        const std::shared_ptr<DisplayPlaceNotificationDelegate>& displayPlaceNotificationDelegate) override;
};

} // namespace orvane
