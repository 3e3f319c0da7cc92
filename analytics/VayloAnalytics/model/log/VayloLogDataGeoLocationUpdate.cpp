/*
 * Builds a "GEOFENCE_UPDATE_LOCATION" payload that wraps the optional platform location in a
 * LocationWithContext at construction. It writes that location with the caller's "from" and "when"
 * texts after the base keys.
 */
#include "VayloAnalytics/model/log/VayloLogDataGeoLocationUpdate.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataGeoLocationUpdate::VayloLogDataGeoLocationUpdate(const std::optional<platform::Location>& location,
                                                             std::string from, std::string when)
    : VayloLogData(LogSubType::geofenceUpdateLocation, orvane::TimeProviderAbsolute()),
      location(location ? std::optional<orvane::LocationWithContext>(std::in_place, *location) : std::nullopt),
      from(std::move(from)),
      when(std::move(when)) {}

std::optional<orvane::JsonEncodingError> VayloLogDataGeoLocationUpdate::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    nlohmann::ordered_json position; // null when there is no location
    if (location) {
        // A failing location encode returns before "location", "from" or "when" are written.
        if (auto error = location->encode(position)) return error;
    }
    json["location"] = std::move(position);
    json["from"] = from;
    json["when"] = when;
    return std::nullopt;
}

} // namespace vaylo
