/*
 * Wraps a platform beacon as a place. Its id is built once, at construction, from the UUID, major
 * and minor. Logs show the id and RSSI, and encode writes the beacon's fields as JSON.
 */
#include "OrvaneCommon/PlaceBeacon.hpp"

#include <charconv>
#include <cstdint>

namespace orvane {

namespace {

// "<UUID>.<major>.<minor>", built in one string.
std::string beaconId(const platform::Beacon& beacon) {
    std::string id;
    // The UUID text takes 36 characters, and each part adds a dot plus up to five digits, so the
    // appends below need no reallocation.
    id.reserve(36 + 2 * 6);
    beacon.proximityUUID.appendTo(id);
    for (const std::uint16_t part : {beacon.major, beacon.minor}) {
        char digits[6];
        // A uint16_t has at most five decimal digits (65535), so six chars always suffice and
        // to_chars cannot run out of room here.
        const auto end = std::to_chars(digits, digits + sizeof(digits), part).ptr;
        id += '.';
        id.append(digits, end);
    }
    return id;
}

const char* proximityText(platform::Proximity proximity) {
    switch (proximity) {
    case platform::Proximity::unknown: return "unknown";
    case platform::Proximity::immediate: return "immediate";
    case platform::Proximity::near: return "near";
    case platform::Proximity::far: return "far";
    }
    return "unknown";
}

} // namespace

PlaceBeacon::PlaceBeacon(const platform::Beacon& beacon) : beacon_(beacon), id_(beaconId(beacon)) {}

std::shared_ptr<PlaceBeacon> PlaceBeacon::create(const platform::Beacon& beacon) {
    return std::make_shared<PlaceBeacon>(beacon);
}

std::string PlaceBeacon::getId() const {
    return id_;
}

bool PlaceBeacon::liveEventEnable() const {
    return true;
}

std::string PlaceBeacon::description() const {
    return "PlaceBeacon(" + id_ + ", rssi " + std::to_string(beacon_.rssi) + ")";
}

std::optional<JsonEncodingError> PlaceBeacon::encode(nlohmann::ordered_json& json) const {
    json = nlohmann::ordered_json::object();
    json["uuid"] = beacon_.proximityUUID.uuidString();
    json["major"] = beacon_.major;
    json["minor"] = beacon_.minor;
    json["proximity"] = proximityText(beacon_.proximity);
    json["rssi"] = beacon_.rssi;
    // The accuracy is written last, and whatever putDouble answers for it becomes the result of
    // encode.
    return putDouble(json, "accuracy", beacon_.accuracy);
}

} // namespace orvane
