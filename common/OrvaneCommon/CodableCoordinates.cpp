/*
 * Writes a coordinate as a two-key JSON object, lat before lng, stopping at the first failing
 * value.
 */
#include "OrvaneCommon/CodableCoordinates.hpp"

#include <nlohmann/json.hpp>

namespace orvane {

std::optional<JsonEncodingError> CodableCoordinates::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    if (auto error = putDouble(json, "lat", coordinate_.latitude)) return error;
    return putDouble(json, "lng", coordinate_.longitude);
}

} // namespace orvane
