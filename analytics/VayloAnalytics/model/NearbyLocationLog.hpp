#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"

#include <string>

namespace vaylo {

class VayloPlaceLocation;

// The entry of a geofence place in a context record: copies of the place's
// values, taken when the entry is made. Immutable.
//
// JSON form: {"lat", "lng" (degrees), "radius", "place_id", "distance" (-1
// when the place has none)}, every key always written. Fails on a non-finite
// number.
class NearbyLocationLog final : public orvane::JsonEncodable {
public:
    explicit NearbyLocationLog(const VayloPlaceLocation& place);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const double lat;
    const double lng;
    const double radius;
    const std::string place_id;
    const double distance;
};

} // namespace vaylo
