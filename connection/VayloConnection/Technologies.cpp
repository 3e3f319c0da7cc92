/*
 * Keeps the raw texts in case order. A case's position indexes its text, and an index found in the
 * lookup converts straight back to the case.
 */
#include "VayloConnection/Technologies.hpp"

#include <array>
#include <cstddef>

namespace vaylo {
namespace {

constexpr std::array<std::string_view, 12> kRawValues{
    "BEACON", "EDDYSTONE_UID", "EDDYSTONE_URL", "NFC",      "QR_CODE",       "WIFI",
    "SOUND",  "GPS",           "BLUETOOTH",     "GEOFENCE", "GEOFENCE_ZONE", "UNKNOWN",
};

// The build stops if a case is added without its text or a text without its case.
static_assert(kRawValues.size() == static_cast<std::size_t>(position(Technologies::unknown)) + 1);

} // namespace

std::string_view rawValue(Technologies type) {
    return kRawValues[static_cast<std::size_t>(position(type))];
}

std::optional<Technologies> technologiesFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        if (kRawValues[i] == raw) return static_cast<Technologies>(i);
    }
    return std::nullopt;
}

} // namespace vaylo
