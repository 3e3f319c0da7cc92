/*
 * Writes a geofence centre into a fresh JSON object, returning at lat's error so that lng is never
 * added after a non-finite lat.
 */
#include "VayloAnalytics/model/log/AccessLocation.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {

std::optional<orvane::JsonEncodingError> AccessLocation::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    if (auto error = putDouble(json, "lat", lat)) return error;
    return putDouble(json, "lng", lng);
}

} // namespace vaylo
