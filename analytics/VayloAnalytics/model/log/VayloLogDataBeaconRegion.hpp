#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "platform/Region.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The payload of a region the device entered or left: the region's
// identifier and description and, for a beacon region, its UUID, major and
// minor. Any region class is taken; one that is no beacon region gives only
// its identifier and description.
//
// JSON form: the common keys, then "identifier" and "description" (null when
// empty); then, only when uuid is set, "uuid", "minor" and "major" (each null
// when empty; a beacon region without a major or minor writes "").
class VayloLogDataBeaconRegion : public VayloLogData {
public:
    // A payload of kind `subtype` (the region records use BEACON_ENTER_REGION
    // and BEACON_EXIT_REGION) for `region`.
    VayloLogDataBeaconRegion(LogSubType subtype, const platform::Region& region);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> identifier;
    // The region's description().
    std::optional<std::string> descr;
    std::optional<std::string> major;
    std::optional<std::string> minor;
    // The proximity UUID, upper-case and hyphenated.
    std::optional<std::string> uuid;
};

} // namespace vaylo
