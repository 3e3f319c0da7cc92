#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/RemoteImage.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace orvane {

// An in-app action with its downloaded image. Not synchronised: hand it from
// one thread to the next, do not share it while it changes.
class PlaceInAppActionImage {
public:
    // The in-app action alone.
    explicit PlaceInAppActionImage(std::shared_ptr<PlaceInAppAction> placeInAppAction)
        : placeInAppAction_(std::move(placeInAppAction)) {}
    PlaceInAppActionImage(std::shared_ptr<RemoteImage> remoteImage, std::shared_ptr<PlaceInAppAction> placeInAppAction)
        : remoteImage_(std::move(remoteImage)), placeInAppAction_(std::move(placeInAppAction)) {}

    const std::shared_ptr<RemoteImage>& remoteImage() const { return remoteImage_; }
    void setRemoteImage(std::shared_ptr<RemoteImage> remoteImage) { remoteImage_ = std::move(remoteImage); }
    const std::shared_ptr<PlaceInAppAction>& placeInAppAction() const { return placeInAppAction_; }
    void setPlaceInAppAction(std::shared_ptr<PlaceInAppAction> placeInAppAction) {
        placeInAppAction_ = std::move(placeInAppAction);
    }

    // The in-app action's deep link, or empty without one.
    std::string getDeepLink() const { return placeInAppAction_ ? placeInAppAction_->getDeepLink() : std::string(); }
    // True without an in-app action, else whether its deep link is empty.
    bool isDeepLinkEmpty() const { return !placeInAppAction_ || placeInAppAction_->getDeepLink().empty(); }
    bool hasImage() const { return remoteImage_ && remoteImage_->getData().has_value(); }
    // The image's file, or none.
    std::optional<std::filesystem::path> getImageNSURL() const {
        return remoteImage_ ? remoteImage_->getUrl() : std::nullopt;
    }
    // The image's bytes, or none.
    std::optional<platform::Bytes> getImageNSData() const {
        return remoteImage_ ? remoteImage_->getData() : std::nullopt;
    }

private:
    std::shared_ptr<RemoteImage> remoteImage_;
    std::shared_ptr<PlaceInAppAction> placeInAppAction_;
};

} // namespace orvane
