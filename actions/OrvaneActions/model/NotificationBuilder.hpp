#pragma once

#include "OrvaneActions/model/PlaceNotificationImage.hpp"
#include "platform/NotificationCenter.hpp"

#include <memory>

namespace orvane {

// Makes the platform's notification content of a prepared place notification.
class NotificationBuilder {
public:
    virtual ~NotificationBuilder() = default;
    // A new content with what the notification shows (title, body,
    // attachments); the caller sets user info, thread and sound.
    virtual platform::NotificationContent generateNotificationForIOS10AndPlus(
        const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) = 0;
};

} // namespace orvane
