#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "platform/LocationService.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The payload of a location-status record: the location permission, with its
// accuracy where known, or the location services switch.
//
// JSON form, after the common keys: "locationStatus" (the permission's text,
// null when none), "accuracyStatus" (only when present), "isServiceEnabled"
// (always, a JSON boolean).
//
// Texts: the permission is named after the platform's cases
// (platform::toString: "notDetermined", "restricted", "denied",
// "authorizedAlways", "authorizedWhenInUse"); the accuracy authorisation,
// given by its raw value, is "fullAccuracy" (0) or "reducedAccuracy" (1). A
// status or an accuracy outside those ranges leaves its text empty.
class VayloLogDataLocation final : public VayloLogData {
public:
    // A permission record without accuracy.
    VayloLogDataLocation(LogSubType subtype, platform::AuthorizationStatus status);
    // A permission record with the accuracy authorisation's raw value.
    VayloLogDataLocation(LogSubType subtype, platform::AuthorizationStatus status, int accuracyStatus);
    // A location services record: no texts.
    VayloLogDataLocation(LogSubType subtype, bool isServiceEnabled);
    // A raw integer is neither a status nor a switch.
    VayloLogDataLocation(LogSubType subtype, int) = delete;

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> locationStatus;
    std::optional<std::string> accuracyStatus;
    bool isServiceEnabled = false;
};

} // namespace vaylo
