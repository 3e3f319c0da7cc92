#pragma once

#include "platform/Uuid.hpp"

#include <cstdint>

namespace platform {

// How close a ranged beacon seems, as the platform classes it.
enum class Proximity { unknown, immediate, near, far };

// One beacon seen by a ranging pass. A plain value.
struct Beacon {
    Uuid proximityUUID;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    Proximity proximity = Proximity::unknown;
    // Received signal strength in dBm; 0 when the platform could not measure it.
    int rssi = 0;
    // Estimated distance in metres; negative when unknown.
    double accuracy = -1.0;

    friend bool operator==(const Beacon&, const Beacon&) = default;
};

} // namespace platform
