#pragma once

#include <optional>
#include <string_view>

namespace vaylo {

// The technology through which a content's place is detected. Its raw value
// is the upper-case text the back end sends. The order of the cases is part
// of the model: a content's kind of in-app record is decided by position
// (the geofence zone is the case at position 10), a notification's by the raw
// text "GEOFENCE_ZONE"; the two agree because geofenceZone is that case.
enum class Technologies {
    beacon,       // "BEACON"
    eddystoneUid, // "EDDYSTONE_UID"
    eddystoneUrl, // "EDDYSTONE_URL"
    nfc,          // "NFC"
    qrCode,       // "QR_CODE"
    wifi,         // "WIFI"
    sound,        // "SOUND"
    gps,          // "GPS"
    bluetooth,    // "BLUETOOTH"
    geofence,     // "GEOFENCE"
    geofenceZone, // "GEOFENCE_ZONE"
    unknown,      // "UNKNOWN"
};

// The case's position among the cases, counted from 0.
constexpr int position(Technologies type) {
    return static_cast<int>(type);
}

static_assert(position(Technologies::geofenceZone) == 10, "the geofence zone is the case at position 10");

// The raw text of the case ("GEOFENCE_ZONE").
std::string_view rawValue(Technologies type);

// The case whose raw text is exactly `raw` (case-sensitive); none otherwise.
std::optional<Technologies> technologiesFromRawValue(std::string_view raw);

} // namespace vaylo
