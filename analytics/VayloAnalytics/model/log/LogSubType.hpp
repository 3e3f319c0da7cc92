#pragma once

#include "VayloConnection/Optin.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vaylo {

// The kind of an analytics record. Its raw value is the enumerator's value
// (0 to 27); a record's JSON names its kind by the upper-case string of
// toString(), and so do the server's disabled kinds and the queue's trim.
enum class LogSubType : int {
    unknown = 0,
    beaconAlert = 1,
    geofenceZoneAlert = 2,
    beaconsAround = 3,
    beaconConnexion = 4,
    beaconEnterRegion = 5,
    beaconExitRegion = 6,
    beaconNotification = 7,
    geofenceZoneNotification = 8,
    pushNotification = 9,
    bleStatus = 10,
    nfcStatus = 11,
    motionStatus = 12,
    notificationStatus = 13,
    enterNotificationFilter = 14,
    networkError = 15,
    loadContent = 16,
    locationStatus = 17,
    redirect = 18,
    wifiStatus = 19,
    inAppAction = 20,
    scanFail = 21,
    geofenceRegionUpdate = 22,
    geofenceUpdateLocation = 23,
    context = 24,
    fuseStatus = 25,
    visit = 26,
    motionAnalysis = 27,
};

// The number of kinds (raw values 0 to kLogSubTypeCount - 1).
inline constexpr int kLogSubTypeCount = 28;

constexpr int rawValue(LogSubType kind) {
    return static_cast<int>(kind);
}

// The kind of raw value `raw`; none outside 0 to 27 (negative values too).
std::optional<LogSubType> logSubTypeFromRawValue(std::int64_t raw);

// The kind's string ("REDIRECT"); "UNKNOWN" for any value outside 1 to 27.
std::string_view toString(LogSubType kind);

// The opt-ins that must all be accepted before a record of the kind is
// stored, in order: device status then user data for the device-status
// kinds and visits, user data alone for contexts and motion analyses, none
// for the others.
std::vector<Optin> optins(LogSubType kind);

// One of the 28 kinds, drawn uniformly at random. Thread-safe.
LogSubType randomLogSubType();

// nlohmann's JSON form of a kind on its own: its raw value. (A record's
// payload writes the string instead.)
template <typename BasicJson>
void to_json(BasicJson& json, LogSubType kind) {
    json = rawValue(kind);
}

} // namespace vaylo
