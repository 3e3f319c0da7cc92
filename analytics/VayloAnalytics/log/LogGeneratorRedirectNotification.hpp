#pragma once

#include "OrvaneActions/model/ReceiveNotificatonContentDelegate.hpp"
#include "VayloAnalytics/AnalyticsManager.hpp"

#include <memory>

namespace vaylo {

// Records every tapped place notification: one VayloLogRedirect of type
// NOTIFICATION without origin, handed over with sendLog() then pushLogsNow(),
// on the thread of the tap. The host registers it with the notification
// side's LocalNotificationParser. No state of its own.
class LogGeneratorRedirectNotification final : public orvane::ReceiveNotificatonContentDelegate {
public:
    // REQUIRES: `analyticsManager` is not null.
    explicit LogGeneratorRedirectNotification(std::shared_ptr<AnalyticsManager> analyticsManager);

    void didReceivePlaceNotification(const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override;

private:
    const std::shared_ptr<AnalyticsManager> analyticsManager_;
};

} // namespace vaylo
