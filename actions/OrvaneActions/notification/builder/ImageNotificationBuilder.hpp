#pragma once

#include "OrvaneActions/model/NotificationBuilder.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// The kit's notification builder: the content's title and body, and its
// downloaded image attached when there is one. No state; any thread.
class ImageNotificationBuilder final : public NotificationBuilder {
public:
    ImageNotificationBuilder() = default;

    // Title: getTitle(); body: see bodyText(); one attachment when
    // createAttachement() gives one. No user info, thread identifier or sound.
    // A null holder or notification gives an empty content.
    platform::NotificationContent generateNotificationForIOS10AndPlus(
        const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) override;

    // The attachment of the holder's image file, identified by the image's
    // address; none without an image file, or when the platform refuses the
    // file (one error line).
    std::optional<platform::NotificationAttachment> createAttachement(
        const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage,
        const std::optional<std::map<std::string, std::string>>& options);

    // The description with each backslash-n pair turned into a line break, or
    // the title when the description is empty.
    static std::string bodyText(const PlaceInformation& placeInformation);
};

} // namespace orvane
