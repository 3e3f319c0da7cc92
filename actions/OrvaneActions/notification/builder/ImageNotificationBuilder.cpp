#include "OrvaneActions/notification/builder/ImageNotificationBuilder.hpp"

#include <system_error>

namespace orvane {

platform::NotificationContent ImageNotificationBuilder::generateNotificationForIOS10AndPlus(
    const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) {
    platform::NotificationContent content;
    if (!placeNotificationImage || !placeNotificationImage->placeNotification()) return content;
    const auto& placeNotification = placeNotificationImage->placeNotification();
    content.title = placeNotification->getTitle();
    content.body = placeNotification->getDescription();
    if (const auto& image = placeNotificationImage->remoteImage()) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(*image, ec)) {
            content.attachments.push_back({image->filename().string(), *image});
        }
    }
    return content;
}

} // namespace orvane
