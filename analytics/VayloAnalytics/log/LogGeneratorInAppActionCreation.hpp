#pragma once

#include "OrvaneActions/model/PlaceResult.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"

#include <memory>

namespace vaylo {

// Records every in-app action shown to the user: a content that adopts
// PlaceInAppAction becomes one VayloLogPlaceInformation (BEACON_ALERT or
// GEOFENCE_ZONE_ALERT for the content model's in-app actions, UNKNOWN for
// another class), handed over with sendLog() then pushLogsNow(). Any other
// content (a finalised notification, when the host also adds the generator
// to the notification side) gives one warning and no record.
//
// The host adds it as a place result of the InAppActionManager (and, if it
// wishes, of the EnterGlobalNotificationManager). Runs on the caller's
// thread; no state of its own.
class LogGeneratorInAppActionCreation final : public orvane::PlaceResult {
public:
    // REQUIRES: `analyticsManager` is not null.
    explicit LogGeneratorInAppActionCreation(std::shared_ptr<AnalyticsManager> analyticsManager);

    void onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) override;

private:
    const std::shared_ptr<AnalyticsManager> analyticsManager_;
};

} // namespace vaylo
