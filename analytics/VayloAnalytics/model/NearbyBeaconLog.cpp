/*
 * Snapshots a beacon's UUID text, major, minor and signal strength at construction, and encode
 * writes those four values as a JSON object, never returning an error.
 */
#include "VayloAnalytics/model/NearbyBeaconLog.hpp"

#include "OrvaneCommon/PlaceBeacon.hpp"

namespace vaylo {

NearbyBeaconLog::NearbyBeaconLog(const orvane::PlaceBeacon& beacon)
    : uuid(beacon.proximityUUID().uuidString()), major(beacon.major()), minor(beacon.minor()), rssi(beacon.rssi()) {}

std::optional<orvane::JsonEncodingError> NearbyBeaconLog::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json["uuid"] = uuid;
    json["major"] = major;
    json["minor"] = minor;
    json["rssi"] = rssi;
    return std::nullopt;
}

} // namespace vaylo
