/*
 * Builds a "FUSE_STATUS" payload. The factory converts the two times from seconds to whole
 * milliseconds and refuses the record when either conversion has no value. A built object
 * therefore always holds three integers, which encode writes as they are after the base keys.
 */
#include "VayloAnalytics/model/log/VayloLogDataGeoFuseState.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

// The source path passed to the logger with each error line.
constexpr const char* kLogSource = "analytics/VayloAnalytics/model/log/VayloLogDataGeoFuseState";

} // namespace

std::shared_ptr<VayloLogDataGeoFuseState> VayloLogDataGeoFuseState::create(std::int64_t maxAuthorizedUpdates,
                                                                           double currentUpdatesTimer,
                                                                           double newAuthoriszedTimestamp) {
    const auto timer = orvane::NumberUtils::secondsToMilliseconds(currentUpdatesTimer);
    const auto timestamp = orvane::NumberUtils::secondsToMilliseconds(newAuthoriszedTimestamp);
    // Both times are converted before this check, so when both fail the message names only
    // currentUpdatesTimer.
    if (!timer || !timestamp) {
        const char* name = timer ? "newAuthoriszedTimestamp" : "currentUpdatesTimer";
        const double value = timer ? newAuthoriszedTimestamp : currentUpdatesTimer;
        orvane::GlobalLogger::shared().error(
            [&] {
                return orvane::LogItems{"VayloLogDataGeoFuseState init - error: ", name, " ",
                                        orvane::NumberUtils::doubleText(value),
                                        " s has no value in milliseconds; the record is refused"};
            },
            kLogSource, "init(maxAuthorizedUpdates:currentUpdatesTimer:newAuthoriszedTimestamp:)", __LINE__);
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot call it; the object is built with new
    // and handed straight to the shared_ptr.
    return std::shared_ptr<VayloLogDataGeoFuseState>(
        new VayloLogDataGeoFuseState(maxAuthorizedUpdates, *timer, *timestamp));
}

VayloLogDataGeoFuseState::VayloLogDataGeoFuseState(std::int64_t maxAuthorizedUpdates, std::int64_t currentUpdatesTimer,
                                                   std::int64_t newAuthoriszedTimestamp)
    : VayloLogData(LogSubType::fuseStatus, orvane::TimeProviderAbsolute()),
      maxAuthorizedUpdates(maxAuthorizedUpdates),
      currentUpdatesTimer(currentUpdatesTimer),
      newAuthoriszedTimestamp(newAuthoriszedTimestamp) {}

std::optional<orvane::JsonEncodingError> VayloLogDataGeoFuseState::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["maxAuthorizedUpdates"] = maxAuthorizedUpdates;
    json["currentUpdatesTimer"] = currentUpdatesTimer;
    // The key drops the extra z of the field's name, so keep the two spellings apart when renaming
    // either one.
    json["newAuthorisedTimestamp"] = newAuthoriszedTimestamp;
    return std::nullopt;
}

} // namespace vaylo
