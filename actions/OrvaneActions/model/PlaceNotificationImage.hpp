#pragma once

#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneActions/model/RemoteImage.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace orvane {

// A place notification made ready to be shown: the notification and, when one
// was downloaded for it, its image. Not synchronised: hand it from one thread
// to the next, do not share it while it changes.
class PlaceNotificationImage {
public:
    // Without an image.
    explicit PlaceNotificationImage(std::shared_ptr<PlaceNotification> placeNotification)
        : placeNotification_(std::move(placeNotification)) {}
    PlaceNotificationImage(std::shared_ptr<RemoteImage> remoteImage,
                           std::shared_ptr<PlaceNotification> placeNotification)
        : remoteImage_(std::move(remoteImage)), placeNotification_(std::move(placeNotification)) {}

    const std::shared_ptr<RemoteImage>& remoteImage() const { return remoteImage_; }
    void setRemoteImage(std::shared_ptr<RemoteImage> remoteImage) { remoteImage_ = std::move(remoteImage); }
    const std::shared_ptr<PlaceNotification>& placeNotification() const { return placeNotification_; }
    void setPlaceNotification(std::shared_ptr<PlaceNotification> placeNotification) {
        placeNotification_ = std::move(placeNotification);
    }

    // The notification's deep link (empty without a notification).
    std::string getDeepLink() const { return placeNotification_ ? placeNotification_->getDeepLink() : std::string(); }
    bool isDeepLinkEmpty() const { return getDeepLink().empty(); }
    // True when an image is held with its bytes.
    bool hasImage() const { return remoteImage_ && remoteImage_->getData().has_value(); }
    const std::shared_ptr<PlaceNotification>& getPlaceNotification() const { return placeNotification_; }
    // The file of the image, or none (no image, or its file was not written).
    std::optional<std::filesystem::path> getImageURL() const {
        return remoteImage_ ? remoteImage_->getUrl() : std::nullopt;
    }

private:
    std::shared_ptr<RemoteImage> remoteImage_;
    std::shared_ptr<PlaceNotification> placeNotification_;
};

} // namespace orvane
