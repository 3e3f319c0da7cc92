#pragma once

#include "OrvaneCommon/LocationWithContext.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "platform/Location.hpp"
#include "platform/Region.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The payload of a "GEOFENCE_REGION_UPDATE" record: a monitored geofence
// region was updated, with the device's location at that moment.
//
// JSON form, after the common keys: "region_identifier", "region_type" (the
// caller's source text), "user_location" (as LocationWithContext writes it),
// then, for a circular region only, "region_radius" (metres) and
// "region_center" (as CodableCoordinates writes it). Fails on a location or a
// geometry that cannot be written (a non-finite number).
class VayloLogDataGeoRegionUpdate final : public VayloLogData {
public:
    VayloLogDataGeoRegionUpdate(const platform::Location& location, std::string source, const platform::Region& region);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const std::string source;
    const std::string identifier;
    const orvane::LocationWithContext location;
    const std::optional<double> radius;
    const std::optional<platform::Coordinate> center;
};

} // namespace vaylo
