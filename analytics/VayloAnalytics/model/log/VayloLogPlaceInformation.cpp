/*
 * Builds place-content records. For a notification, the payload type is chosen from the content's
 * runtime type; an in-app action always gets the place payload.
 */
#include "VayloAnalytics/model/log/VayloLogPlaceInformation.hpp"

#include "OrvaneActions/model/PushNotification.hpp"
#include "VayloAnalytics/model/VayloLogsDataPushNotification.hpp"
#include "VayloAnalytics/model/log/VayloLogDataPlaceInformation.hpp"

#include <utility>

namespace vaylo {
namespace {

std::shared_ptr<VayloLogData> notificationPayload(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                                                  std::optional<orvane::LocationWithContext> userLocation) {
    // A null placeNotification makes the cast null too, so it takes the place payload route.
    if (dynamic_cast<const orvane::PushNotification*>(placeNotification.get())) {
        // userLocation is moved into whichever payload is chosen; only one branch runs, so it is
        // moved once.
        return VayloLogDataPushNotification::create(placeNotification, std::move(userLocation));
    }
    return VayloLogDataPlaceInformation::create(placeNotification, std::move(userLocation));
}

} // namespace

VayloLogPlaceInformation::VayloLogPlaceInformation(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                                                   std::optional<orvane::LocationWithContext> userLocation)
    : VayloLog(LogType::appMobile, notificationPayload(placeNotification, std::move(userLocation))) {}

// In-app actions never take the push route.
VayloLogPlaceInformation::VayloLogPlaceInformation(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction)
    : VayloLog(LogType::appMobile, VayloLogDataPlaceInformation::create(placeInAppAction)) {}

} // namespace vaylo
