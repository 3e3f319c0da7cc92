#include "OrvaneCommon/PlaceBeacon.hpp"

namespace orvane {

PlaceBeacon::PlaceBeacon(const platform::Beacon& beacon)
    : beacon_(beacon),
      id_(beacon.proximityUUID.uuidString() + "." + std::to_string(beacon.major) + "." + std::to_string(beacon.minor)) {
}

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

} // namespace orvane
