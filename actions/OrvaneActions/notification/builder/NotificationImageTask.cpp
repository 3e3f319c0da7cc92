#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"

namespace orvane {

void NotificationImageTask::launchNotificationTask(
    const std::shared_ptr<PlaceNotification>& placeNotification,
    const std::shared_ptr<DisplayPlaceNotificationDelegate>& displayPlaceNotificationDelegate) {
    if (!displayPlaceNotificationDelegate) return;
    displayPlaceNotificationDelegate->displayPlaceNotification(
        std::make_shared<PlaceNotificationImage>(placeNotification));
}

} // namespace orvane
