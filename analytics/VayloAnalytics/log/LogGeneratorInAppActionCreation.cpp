/*
 * Logs the display of place content: an in-app action gets a VayloLogPlaceInformation record and
 * an immediate push of the pending logs, while anything else gets only a warning.
 */
#include "VayloAnalytics/log/LogGeneratorInAppActionCreation.hpp"

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/model/log/VayloLogPlaceInformation.hpp"

#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/log/LogGeneratorInAppActionCreation";
// This fixed value, not __LINE__, is passed to the logger as the warning's line.
constexpr int kNoInAppActionLine = 25;

} // namespace

LogGeneratorInAppActionCreation::LogGeneratorInAppActionCreation(std::shared_ptr<AnalyticsManager> analyticsManager)
    : analyticsManager_(std::move(analyticsManager)) {}

void LogGeneratorInAppActionCreation::onPlaceContentDisplayed(
    const std::shared_ptr<orvane::PlaceInformation>& placeInformation) {
    // The cast answers null both for a null pointer and for place information of another kind, and
    // both fall through to the warning, where a null pointer is written as "nil".
    if (auto inAppAction = std::dynamic_pointer_cast<orvane::PlaceInAppAction>(placeInformation)) {
        analyticsManager_->sendLog(std::make_shared<VayloLogPlaceInformation>(inAppAction));
        analyticsManager_->pushLogsNow();
        return;
    }
    orvane::GlobalLogger::shared().warning(
        [&] {
            return orvane::LogItems{"Impossible to create logs inAppActionLogs for placeInformation: ",
                                    placeInformation ? placeInformation->description() : "nil"};
        },
        kLogSource, "onPlaceContentDisplayed(placeInformation:)", kNoInAppActionLine);
}

} // namespace vaylo
