/*
 * Builds a location record from bare coordinates or from a platform fix and writes it as an
 * ordered JSON object. Unknown values become empty optionals at construction, so encode only has
 * to skip them.
 */
#include "OrvaneCommon/LocationWithContext.hpp"

#include "OrvaneCommon/NumberUtils.hpp"

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// Wraps value only when known is true; callers pass the platform's rule that a negative figure
// means unknown.
std::optional<double> ifKnown(double value, bool known) {
    return known ? std::optional<double>(value) : std::nullopt;
}

} // namespace

LocationWithContext::LocationWithContext(double lat, double lng, double timestamp)
    : lat_(lat), lng_(lng), timestamp_(timestamp) {}

LocationWithContext::LocationWithContext(const platform::Location& location)
    : lat_(location.coordinate.latitude),
      lng_(location.coordinate.longitude),
      timestamp_(location.timestamp),
      accuracy_(ifKnown(location.horizontalAccuracy, location.horizontalAccuracy >= 0)),
      altitude_(ifKnown(location.altitude, location.verticalAccuracy >= 0)),
      speed_(ifKnown(location.speed, location.speed >= 0)),
      course_(ifKnown(location.course, location.course >= 0)) {}

std::optional<JsonEncodingError> LocationWithContext::encode(nlohmann::ordered_json& json) const {
    // The output is reset first, so on an error return json holds only the fields written before
    // the failure.
    json = nlohmann::ordered_json::object();
    if (auto error = putDouble(json, "lat", lat_)) return error;
    if (auto error = putDouble(json, "lng", lng_)) return error;
    // For example 12.3456 s gives 12345.6, truncated to 12345 ms; a NaN or infinite timestamp, or
    // one beyond about 9.2e15 s, gives none.
    const auto milliseconds = NumberUtils::secondsToMilliseconds(timestamp_);
    if (!milliseconds) {
        return JsonEncodingError{"the timestamp " + NumberUtils::doubleText(timestamp_) +
                                 " has no value in milliseconds"};
    }
    json["timestamp"] = *milliseconds;
    // Pointers to the members fix the order of the four optional keys, which ordered_json keeps in
    // the output.
    const std::pair<const char*, const std::optional<double>*> optional[] = {
        {"accuracy", &accuracy_}, {"altitude", &altitude_}, {"speed", &speed_}, {"course", &course_}};
    for (const auto& [key, value] : optional) {
        if (!value->has_value()) continue;
        if (auto error = putDouble(json, key, **value)) return error;
    }
    return std::nullopt;
}

} // namespace orvane
