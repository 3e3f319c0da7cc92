#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"

namespace vaylo {

// The centre of a geofence place in a place record, in degrees.
// JSON form: "lat", then "lng" (a non-finite value is an encoding error).
class AccessLocation final : public orvane::JsonEncodable {
public:
    AccessLocation(double lat, double lng) : lat(lat), lng(lng) {}

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    double lat;
    double lng;
};

} // namespace vaylo
