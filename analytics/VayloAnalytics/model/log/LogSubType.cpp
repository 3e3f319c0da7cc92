/*
 * Maps record kinds to and from raw values, their upper-case names and the opt-ins they need, and
 * draws random kinds. kNames is indexed by raw value, so its order must match the enum's.
 */
#include "VayloAnalytics/model/log/LogSubType.hpp"

#include <array>
#include <random>

namespace vaylo {
namespace {

// Entry i is the name of raw value i. A missing trailing entry would be an empty view rather than
// a compile error, while an extra entry does not compile.
constexpr std::array<std::string_view, kLogSubTypeCount> kNames{
    "UNKNOWN",
    "BEACON_ALERT",
    "GEOFENCE_ZONE_ALERT",
    "BEACONS_AROUND",
    "BEACON_CONNEXION",
    "BEACON_ENTER_REGION",
    "BEACON_EXIT_REGION",
    "BEACON_NOTIFICATION",
    "GEOFENCE_ZONE_NOTIFICATION",
    "PUSH_NOTIFICATION",
    "BLE_STATUS",
    "NFC_STATUS",
    "MOTION_STATUS",
    "NOTIFICATION_STATUS",
    "ENTER_NOTIFICATION_FILTER",
    "NETWORK_ERROR",
    "LOAD_CONTENT",
    "LOCATION_STATUS",
    "REDIRECT",
    "WIFI_STATUS",
    "IN_APP_ACTION",
    "SCAN_FAIL",
    "GEOFENCE_REGION_UPDATE",
    "GEOFENCE_UPDATE_LOCATION",
    "CONTEXT",
    "FUSE_STATUS",
    "VISIT",
    "MOTION_ANALYSIS",
};

} // namespace

std::optional<LogSubType> logSubTypeFromRawValue(std::int64_t raw) {
    // The range is checked on the 64-bit value before narrowing, so a value such as 2^32 + 9 is
    // never cast down to a kind.
    if (raw < 0 || raw >= kLogSubTypeCount) return std::nullopt;
    return static_cast<LogSubType>(raw);
}

std::string_view toString(LogSubType kind) {
    const int raw = rawValue(kind);
    // Raw 0 and any value cast in from outside the range both fall back to kNames[0], so the array
    // is never read past its end.
    if (raw < 1 || raw >= kLogSubTypeCount) return kNames[0];
    return kNames[static_cast<std::size_t>(raw)];
}

std::vector<Optin> optins(LogSubType kind) {
    switch (kind) {
    case LogSubType::bleStatus:
    case LogSubType::nfcStatus:
    case LogSubType::motionStatus:
    case LogSubType::notificationStatus:
    case LogSubType::locationStatus:
    case LogSubType::wifiStatus:
    case LogSubType::visit: return {Optin::deviceStatus, Optin::userData};
    case LogSubType::context:
    case LogSubType::motionAnalysis: return {Optin::userData};
    default: return {};
    }
}

LogSubType randomLogSubType() {
    // One generator per thread, seeded once from random_device, so concurrent calls share no
    // generator state.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> draw(0, kLogSubTypeCount - 1);
    return static_cast<LogSubType>(draw(generator));
}

} // namespace vaylo
