#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneCommon/LocationWithContext.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <memory>
#include <optional>

namespace vaylo {

// The record of a place content put in front of the user.
class VayloLogPlaceInformation final : public VayloLog {
public:
    // A notification record: the push payload (VayloLogDataPushNotification)
    // when the content adopts PushNotification, else the place payload;
    // with the user location when one is given.
    explicit VayloLogPlaceInformation(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                                      std::optional<orvane::LocationWithContext> userLocation = std::nullopt);
    // An in-app action record (VayloLogDataPlaceInformation::create).
    explicit VayloLogPlaceInformation(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction);
};

} // namespace vaylo
