#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <cstdint>
#include <memory>

namespace vaylo {

// The payload of a "FUSE_STATUS" record: the state of the fuse that limits
// geofence updates.
//
// JSON form, after the common keys, each an integer: "maxAuthorizedUpdates",
// "currentUpdatesTimer" (milliseconds) and "newAuthorisedTimestamp"
// (milliseconds since 1970; the field keeps its own spelling,
// newAuthoriszedTimestamp).
class VayloLogDataGeoFuseState final : public VayloLogData {
public:
    // The two times are given in seconds and kept in milliseconds, the
    // fraction dropped (NumberUtils::secondsToMilliseconds). A time without
    // such a value (NaN, an infinity, out of the 64-bit range) refuses the
    // record: answers null and writes an error line.
    static std::shared_ptr<VayloLogDataGeoFuseState> create(std::int64_t maxAuthorizedUpdates,
                                                            double currentUpdatesTimer, double newAuthoriszedTimestamp);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const std::int64_t maxAuthorizedUpdates;
    const std::int64_t currentUpdatesTimer;
    const std::int64_t newAuthoriszedTimestamp;

private:
    VayloLogDataGeoFuseState(std::int64_t maxAuthorizedUpdates, std::int64_t currentUpdatesTimer,
                             std::int64_t newAuthoriszedTimestamp);
};

} // namespace vaylo
