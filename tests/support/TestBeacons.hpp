/*
 * Builds platform beacons and place beacons for tests from a UUID string, major, minor and an RSSI
 * that defaults to -70.
 */
#pragma once

#include "OrvaneCommon/PlaceBeacon.hpp"
#include "platform/Beacon.hpp"
#include "platform/Uuid.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

// A ranged beacon. REQUIRES: `uuid` parses as a UUID.
inline platform::Beacon beacon(const std::string& uuid, std::uint16_t major, std::uint16_t minor, int rssi = -70) {
    platform::Beacon b;
    // The parse result is dereferenced without a check, hence the requirement on `uuid`.
    b.proximityUUID = *platform::Uuid::parse(uuid);
    b.major = major;
    b.minor = minor;
    b.rssi = rssi;
    return b;
}

inline std::shared_ptr<orvane::PlaceBeacon> placeBeacon(const std::string& uuid, std::uint16_t major,
                                                        std::uint16_t minor, int rssi = -70) {
    return orvane::PlaceBeacon::create(beacon(uuid, major, minor, rssi));
}

} // namespace testsupport
