/*
 * Turns each tapped place notification into one VayloLogRedirect of type notification with no
 * origin, then asks for an immediate upload; it holds only the analytics manager.
 */
#include "VayloAnalytics/log/LogGeneratorRedirectNotification.hpp"

#include "VayloAnalytics/model/log/VayloLogRedirect.hpp"

#include <optional>
#include <utility>

namespace vaylo {

LogGeneratorRedirectNotification::LogGeneratorRedirectNotification(std::shared_ptr<AnalyticsManager> analyticsManager)
    : analyticsManager_(std::move(analyticsManager)) {}

void LogGeneratorRedirectNotification::didReceivePlaceNotification(
    const std::shared_ptr<orvane::PlaceNotification>& placeNotification) {
    analyticsManager_->sendLog(
        std::make_shared<VayloLogRedirect>(placeNotification, PlaceRedirectType::notification, std::nullopt));
    analyticsManager_->pushLogsNow();
}

} // namespace vaylo
