/*
 * Builds a "GEOFENCE_REGION_UPDATE" payload from a location, a source text and a region. It copies
 * the region's identifier and, only for a circular region, its radius and centre, then writes them
 * after the base keys.
 */
#include "VayloAnalytics/model/log/VayloLogDataGeoRegionUpdate.hpp"

#include "OrvaneCommon/CodableCoordinates.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "platform/CircularRegion.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {
namespace {

// Gives null for any region that is not a CircularRegion, which leaves both radius and center
// empty.
const platform::CircularRegion* circular(const platform::Region& region) {
    return dynamic_cast<const platform::CircularRegion*>(&region);
}

} // namespace

VayloLogDataGeoRegionUpdate::VayloLogDataGeoRegionUpdate(const platform::Location& location, std::string source,
                                                         const platform::Region& region)
    : VayloLogData(LogSubType::geofenceRegionUpdate, orvane::TimeProviderAbsolute()),
      source(std::move(source)),
      identifier(region.identifier()),
      location(location),
      radius(circular(region) ? std::optional<double>(circular(region)->radius()) : std::nullopt),
      center(circular(region) ? std::optional<platform::Coordinate>(circular(region)->center()) : std::nullopt) {}

std::optional<orvane::JsonEncodingError> VayloLogDataGeoRegionUpdate::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["region_identifier"] = identifier;
    json["region_type"] = source;
    nlohmann::ordered_json userLocation;
    if (auto error = location.encode(userLocation)) return error;
    json["user_location"] = std::move(userLocation);
    if (radius) {
        // putDouble returns an error for a radius it cannot write, such as a non-finite one; the
        // keys already written stay in json.
        if (auto error = putDouble(json, "region_radius", *radius)) return error;
    }
    if (center) {
        nlohmann::ordered_json regionCenter;
        // The centre is wrapped in CodableCoordinates only so it can be encoded.
        if (auto error = orvane::CodableCoordinates(*center).encode(regionCenter)) return error;
        json["region_center"] = std::move(regionCenter);
    }
    return std::nullopt;
}

} // namespace vaylo
