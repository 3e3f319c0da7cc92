#pragma once

#include "OrvaneCommon/JsonEncodable.hpp"
#include "OrvaneCommon/Place.hpp"
#include "platform/Beacon.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

// A beacon in proximity, as a place. Immutable; thread-safe.
//
// Our JSON form: {"uuid" (canonical text), "major", "minor" (integers),
// "proximity" ("unknown", "immediate", "near" or "far"), "rssi" (dBm, an
// integer), "accuracy" (estimated metres; negative when unknown)}. Fails on a
// non-finite accuracy.
class PlaceBeacon : public virtual Place, public JsonEncodable {
public:
    explicit PlaceBeacon(const platform::Beacon& beacon);
    static std::shared_ptr<PlaceBeacon> create(const platform::Beacon& beacon);

    // The canonical (upper-case, hyphenated) proximity UUID, ".", the major
    // and ".", the minor, both in decimal:
    // "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.1.20". Hosts key the contents of a
    // beacon with this id, so it must not change.
    std::string getId() const override;
    // Beacons take part in enter and exit live events.
    bool liveEventEnable() const override;
    std::string description() const override;
    std::optional<JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    const platform::Uuid& proximityUUID() const { return beacon_.proximityUUID; }
    std::uint16_t major() const { return beacon_.major; }
    std::uint16_t minor() const { return beacon_.minor; }
    platform::Proximity proximity() const { return beacon_.proximity; }
    int rssi() const { return beacon_.rssi; }
    double accuracy() const { return beacon_.accuracy; }
    const platform::Beacon& beacon() const { return beacon_; }

private:
    const platform::Beacon beacon_;
    const std::string id_;
};

} // namespace orvane
