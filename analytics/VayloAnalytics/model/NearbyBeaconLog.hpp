#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"

#include <string>

namespace orvane {
class PlaceBeacon;
}

namespace vaylo {

// The entry of a beacon in a context record: copies of the beacon's values,
// taken when the entry is made. Immutable.
//
// JSON form: {"uuid" (upper-case, hyphenated), "major", "minor" (numbers,
// never strings), "rssi"}, every key always written.
class NearbyBeaconLog final : public orvane::JsonEncodable {
public:
    explicit NearbyBeaconLog(const orvane::PlaceBeacon& beacon);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const std::string uuid;
    const double major;
    const double minor;
    const int rssi;
};

} // namespace vaylo
