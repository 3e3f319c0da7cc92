#include "VayloAnalytics/model/log/VayloLogDataBeaconRegion.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "platform/BeaconRegion.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

template <typename T>
nlohmann::ordered_json regionValueOrNull(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

std::string numberText(const std::optional<std::uint16_t>& number) {
    return number ? std::to_string(*number) : std::string();
}

} // namespace

VayloLogDataBeaconRegion::VayloLogDataBeaconRegion(LogSubType subtype, const platform::Region& region)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()),
      identifier(region.identifier()),
      descr(region.description()) {
    if (const auto* beaconRegion = dynamic_cast<const platform::BeaconRegion*>(&region)) {
        major = numberText(beaconRegion->major());
        minor = numberText(beaconRegion->minor());
        uuid = beaconRegion->uuid().uuidString();
    }
}

std::optional<orvane::JsonEncodingError> VayloLogDataBeaconRegion::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["identifier"] = regionValueOrNull(identifier);
    json["description"] = regionValueOrNull(descr);
    if (uuid) {
        json["uuid"] = *uuid;
        json["minor"] = regionValueOrNull(minor);
        json["major"] = regionValueOrNull(major);
    }
    return std::nullopt;
}

} // namespace vaylo
