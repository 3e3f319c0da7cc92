#pragma once

#include "OrvaneActions/model/PlaceNotificationImage.hpp"

#include <memory>

namespace orvane {

// Receives a place notification once its notification task has made it ready
// to be shown (with or without its image).
class DisplayPlaceNotificationDelegate {
public:
    virtual ~DisplayPlaceNotificationDelegate() = default;
    virtual void displayPlaceNotification(const std::shared_ptr<PlaceNotificationImage>& placeNotificationImage) = 0;
};

} // namespace orvane
