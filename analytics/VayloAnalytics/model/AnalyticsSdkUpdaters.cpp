/*
 * Decodes each settings delivery's raw bytes as the analytics settings document and, when that
 * succeeds, passes a copy of the analytics settings to the manager; a failure only writes a debug
 * line.
 */
#include "VayloAnalytics/model/AnalyticsSdkUpdaters.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/model/AnalyticsDataParameter.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/model/AnalyticsSdkUpdaters";

} // namespace

AnalyticsSdkUpdaters::AnalyticsSdkUpdaters() : AnalyticsSdkUpdaters(VayloAnalyticsManager::shared()) {}

AnalyticsSdkUpdaters::AnalyticsSdkUpdaters(std::shared_ptr<VayloAnalyticsManager> analyticsManager)
    : analyticsManager_(std::move(analyticsManager)) {}

void AnalyticsSdkUpdaters::updateParameters(const SdkSettingsData& parameters) {
    std::string error;
    // The delivery's bytes are viewed as text in place, without a copy, for the JSON parser.
    const auto decoded = AnalyticsDataParameter::decodeText(
        std::string_view(reinterpret_cast<const char*>(parameters.data.data()), parameters.data.size()), &error);
    if (!decoded) {
        // The message is built in a lambda from the decoder's reason, which it captures by
        // reference.
        orvane::GlobalLogger::shared().debug(
            [&] {
                return orvane::LogItems{"impossible to decode data - ", error};
            },
            kLogSource, "updateParameters(parameters:)", __LINE__);
        return;
    }
    // The manager takes settings it may hold on to: a copy of its own.
    analyticsManager_->updateParameters(std::make_shared<VayloAnalyticsParameters>(*decoded->getAnalytics()));
}

} // namespace vaylo
