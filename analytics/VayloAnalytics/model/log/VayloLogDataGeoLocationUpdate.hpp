#pragma once

#include "OrvaneCommon/LocationWithContext.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "platform/Location.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The payload of a "GEOFENCE_UPDATE_LOCATION" record: the device's position
// taken for the geofences, if any, with the caller's two texts.
//
// JSON form, after the common keys: "location" (as LocationWithContext writes
// it; null when none), "from", "when".
class VayloLogDataGeoLocationUpdate final : public VayloLogData {
public:
    VayloLogDataGeoLocationUpdate(const std::optional<platform::Location>& location, std::string from,
                                  std::string when);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const std::optional<orvane::LocationWithContext> location;
    const std::string from;
    const std::string when;
};

} // namespace vaylo
