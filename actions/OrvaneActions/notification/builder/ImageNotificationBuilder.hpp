#pragma once

#include "OrvaneActions/model/NotificationBuilder.hpp"

#include <memory>

namespace orvane {

// The kit's notification builder: the content's title and description, and
// its image file attached when there is one. No state; any thread.
class ImageNotificationBuilder final : public NotificationBuilder {
public:
    ImageNotificationBuilder() = default;

    // Title: getTitle(); body: getDescription(); one attachment, named by the
    // file's name, when the image's file is a regular file (none otherwise).
    // No user info, thread identifier or sound. A null holder or notification
    // gives an empty content.
    platform::NotificationContent generateNotificationForIOS10AndPlus(
        const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) override;
};

} // namespace orvane
