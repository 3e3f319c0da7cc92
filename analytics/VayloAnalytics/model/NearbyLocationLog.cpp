/*
 * Snapshots a geofence place's coordinates, radius, id and distance at construction, and encode
 * writes them as a JSON object through putDouble for each number.
 */
#include "VayloAnalytics/model/NearbyLocationLog.hpp"

#include "VayloConnection/VayloPlaceLocation.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {

NearbyLocationLog::NearbyLocationLog(const VayloPlaceLocation& place)
    : lat(place.getLocation().coordinate.latitude),
      lng(place.getLocation().coordinate.longitude),
      radius(place.getRadius()),
      place_id(place.getId()),
      distance(place.getDistance().value_or(-1.0)) {}

std::optional<orvane::JsonEncodingError> NearbyLocationLog::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    // The first putDouble error is returned at once, leaving `json` holding only the keys written
    // before it.
    if (auto error = putDouble(json, "lat", lat)) return error;
    if (auto error = putDouble(json, "lng", lng)) return error;
    if (auto error = putDouble(json, "radius", radius)) return error;
    json["place_id"] = place_id;
    return putDouble(json, "distance", distance);
}

} // namespace vaylo
