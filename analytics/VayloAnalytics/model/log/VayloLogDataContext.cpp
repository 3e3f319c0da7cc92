/*
 * Builds a "CONTEXT" payload that turns the nearby places into encodable log entries when it is
 * constructed. It then writes the base keys, the optional last location, its source text and the
 * entries in list order. Encoding stops at the first location or entry that reports an error.
 */
#include "VayloAnalytics/model/log/VayloLogDataContext.hpp"

#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/model/NearbyBeaconLog.hpp"
#include "VayloAnalytics/model/NearbyLocationLog.hpp"
#include "VayloConnection/VayloPlaceLocation.hpp"

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataContext::VayloLogDataContext(std::optional<orvane::LocationWithContext> location,
                                         std::optional<std::string> locationFrom,
                                         const std::optional<std::vector<orvane::PlacePtr>>& nearByPlaces)
    : VayloLogData(LogSubType::context, orvane::TimeProviderAbsolute()),
      lastLocation(std::move(location)),
      location_from(std::move(locationFrom)),
      nearby_places(convertPlacesToEncodables(nearByPlaces)) {}

std::optional<std::vector<orvane::AnyEncodable>> VayloLogDataContext::convertPlacesToEncodables(
    const std::optional<std::vector<orvane::PlacePtr>>& places) {
    // With no list there are no entries, so "nearby_places" is left out of the JSON instead of
    // being written as [].
    if (!places) return std::nullopt;
    std::vector<orvane::AnyEncodable> entries;
    entries.reserve(places->size());
    for (const auto& place : *places) {
        // Both casts are tried on every place, so a class deriving from both types would give two
        // entries. A null pointer or a place of another class fails both casts and adds nothing.
        if (const auto* location = dynamic_cast<const VayloPlaceLocation*>(place.get())) {
            entries.emplace_back(std::make_shared<const NearbyLocationLog>(*location));
        }
        if (const auto* beacon = dynamic_cast<const orvane::PlaceBeacon*>(place.get())) {
            entries.emplace_back(std::make_shared<const NearbyBeaconLog>(*beacon));
        }
    }
    return entries;
}

std::optional<orvane::JsonEncodingError> VayloLogDataContext::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    if (lastLocation) {
        nlohmann::ordered_json location;
        // The location is encoded into a local first, so on failure "lastLocation" is never set,
        // although the base keys are already in json.
        if (auto error = lastLocation->encode(location)) return error;
        json["lastLocation"] = std::move(location);
    }
    if (location_from) json["location_from"] = *location_from;
    if (nearby_places) {
        auto array = nlohmann::ordered_json::array();
        for (const auto& entry : *nearby_places) {
            nlohmann::ordered_json item;
            if (auto error = entry.encode(item)) return error;
            array.push_back(std::move(item));
        }
        json["nearby_places"] = std::move(array);
    }
    return std::nullopt;
}

} // namespace vaylo
