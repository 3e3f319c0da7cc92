/*
 * Builds the payload of a region enter or exit record from any platform region and writes it after
 * the common keys. The beacon fields are added only for a BeaconRegion.
 */
#include "VayloAnalytics/model/log/VayloLogDataBeaconRegion.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "platform/BeaconRegion.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

std::string numberText(const std::optional<std::uint16_t>& number) {
    // An absent major or minor becomes an empty text, which is written as "" rather than null.
    return number ? std::to_string(*number) : std::string();
}

} // namespace

VayloLogDataBeaconRegion::VayloLogDataBeaconRegion(LogSubType subtype, const platform::Region& region)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()),
      identifier(region.identifier()),
      descr(region.description()) {
    // For other region classes uuid, major and minor stay empty, and encode() then leaves all
    // three keys out.
    if (const auto* beaconRegion = dynamic_cast<const platform::BeaconRegion*>(&region)) {
        major = numberText(beaconRegion->major());
        minor = numberText(beaconRegion->minor());
        uuid = beaconRegion->uuid().uuidString();
    }
}

std::optional<orvane::JsonEncodingError> VayloLogDataBeaconRegion::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["identifier"] = orNull(identifier);
    json["description"] = orNull(descr);
    if (uuid) {
        json["uuid"] = *uuid;
        json["minor"] = orNull(minor);
        json["major"] = orNull(major);
    }
    return std::nullopt;
}

} // namespace vaylo
