/*
 * Turns a host-reported redirect from an in-app action into one VayloLogRedirect with the given
 * type and origin, then asks for an immediate upload; it holds only the analytics manager.
 */
#include "VayloAnalytics/log/LogGeneratorRedirectInAppAction.hpp"

#include "VayloAnalytics/model/log/VayloLogRedirect.hpp"

#include <utility>

namespace vaylo {

LogGeneratorRedirectInAppAction::LogGeneratorRedirectInAppAction(std::shared_ptr<AnalyticsManager> analyticsManager)
    : analyticsManager_(std::move(analyticsManager)) {}

void LogGeneratorRedirectInAppAction::sendLog(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction,
                                              PlaceRedirectType redirectType, const std::string& from) {
    analyticsManager_->sendLog(std::make_shared<VayloLogRedirect>(placeInAppAction, redirectType, from));
    analyticsManager_->pushLogsNow();
}

} // namespace vaylo
