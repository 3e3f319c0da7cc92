/*
 * Copies a place beacon's values and writes the JSON form that the place records carry.
 */
#include "VayloAnalytics/model/log/VayloPlaceBeacon.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {

VayloPlaceBeacon::VayloPlaceBeacon(const orvane::PlaceBeacon& placeBeacon)
    : identifier(placeBeacon.getId()),
      proximityUUID(placeBeacon.proximityUUID()),
      major(placeBeacon.major()),
      minor(placeBeacon.minor()),
      proximity(placeBeacon.proximity()),
      rssi(placeBeacon.rssi()),
      accuracy(placeBeacon.accuracy()) {}

std::optional<orvane::JsonEncodingError> VayloPlaceBeacon::encode(nlohmann::ordered_json& json) const {
    // Replaces whatever json held, so no earlier key survives.
    json = nlohmann::ordered_json::object();
    json["uuid"] = proximityUUID.uuidString();
    // std::to_string of the 16-bit value gives decimal text; for example, 258 becomes "258".
    json["major"] = std::to_string(major);
    json["minor"] = std::to_string(minor);
    json["rssi"] = rssi;
    // This is the last key, and its error, if any, is the method's result.
    return putDouble(json, "distance", accuracy);
}

} // namespace vaylo
