#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

// A place notification made ready to be shown: the notification and, when one
// was downloaded for it, the file of its image.
// A plain value once built; safe to read from any thread.
class PlaceNotificationImage {
public:
    // Without an image.
    explicit PlaceNotificationImage(std::shared_ptr<PlaceNotification> placeNotification)
        : placeNotification_(std::move(placeNotification)) {}
    // With the downloaded image's file (none: without an image).
    PlaceNotificationImage(std::optional<std::filesystem::path> remoteImage,
                           std::shared_ptr<PlaceNotification> placeNotification)
        : remoteImage_(std::move(remoteImage)), placeNotification_(std::move(placeNotification)) {}

    const std::shared_ptr<PlaceNotification>& placeNotification() const { return placeNotification_; }
    const std::optional<std::filesystem::path>& remoteImage() const { return remoteImage_; }

private:
    std::optional<std::filesystem::path> remoteImage_;
    std::shared_ptr<PlaceNotification> placeNotification_;
};

} // namespace orvane
