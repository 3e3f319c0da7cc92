#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "platform/Beacon.hpp"
#include "platform/Uuid.hpp"

#include <cstdint>
#include <string>

namespace vaylo {

// The beacon a place record's content was resolved for: a copy of the
// place's seven values.
//
// JSON form, in this order: "uuid" (upper-case, hyphenated), "major" and
// "minor" (decimal texts, as strings), "rssi" (an integer) and "distance" (the
// accuracy in metres; a non-finite accuracy is an encoding error). The
// identifier and the proximity class are not written.
class VayloPlaceBeacon final : public orvane::JsonEncodable {
public:
    explicit VayloPlaceBeacon(const orvane::PlaceBeacon& placeBeacon);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::string identifier;
    platform::Uuid proximityUUID;
    std::uint16_t major;
    std::uint16_t minor;
    platform::Proximity proximity;
    int rssi;
    double accuracy;
};

} // namespace vaylo
