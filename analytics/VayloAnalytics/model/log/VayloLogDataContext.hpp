#pragma once

#include "OrvaneCommon/AnyEncodable.hpp"
#include "OrvaneCommon/LocationWithContext.hpp"
#include "OrvaneCommon/Place.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vaylo {

// The payload of a "CONTEXT" record: where the device was and what was
// around it.
//
// JSON form, after the common keys, each only when set: "lastLocation" (as
// LocationWithContext writes it), "location_from", "nearby_places" (an array
// of the entries in place order; [] for an empty list).
//
// The places are read once, while the record is built: each geofence place
// (VayloPlaceLocation) becomes a NearbyLocationLog, each beacon (PlaceBeacon)
// a NearbyBeaconLog, and a place of another class is skipped. Later changes
// of a place do not reach the record.
class VayloLogDataContext final : public VayloLogData {
public:
    VayloLogDataContext(std::optional<orvane::LocationWithContext> location, std::optional<std::string> locationFrom,
                        const std::optional<std::vector<orvane::PlacePtr>>& nearByPlaces);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    // The entries of `places`, in order (none when no list is given; null
    // places and places of other classes are skipped).
    static std::optional<std::vector<orvane::AnyEncodable>> convertPlacesToEncodables(
        const std::optional<std::vector<orvane::PlacePtr>>& places);

    const std::optional<orvane::LocationWithContext> lastLocation;
    const std::optional<std::string> location_from;
    const std::optional<std::vector<orvane::AnyEncodable>> nearby_places;
};

} // namespace vaylo
