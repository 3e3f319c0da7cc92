/*
 * Builds location-status payloads, turning the authorization status and the raw accuracy value
 * into texts at construction. The services constructor leaves both texts empty and records only
 * the switch.
 */
#include "VayloAnalytics/model/log/VayloLogDataLocation.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

// Because each case is listed explicitly, a value outside the enumeration, such as one cast from
// an unknown raw number, falls through to no text instead of a name.
std::optional<std::string> statusText(platform::AuthorizationStatus status) {
    switch (status) {
    case platform::AuthorizationStatus::notDetermined:
    case platform::AuthorizationStatus::restricted:
    case platform::AuthorizationStatus::denied:
    case platform::AuthorizationStatus::authorizedAlways:
    case platform::AuthorizationStatus::authorizedWhenInUse: return platform::toString(status);
    }
    return std::nullopt;
}

// Example: 1 gives "reducedAccuracy", while 2 or -1 give no text, so "accuracyStatus" is left out
// of the JSON.
std::optional<std::string> accuracyText(int accuracyStatus) {
    switch (accuracyStatus) {
    case 0: return "fullAccuracy";
    case 1: return "reducedAccuracy";
    default: return std::nullopt;
    }
}

} // namespace

VayloLogDataLocation::VayloLogDataLocation(LogSubType subtype, platform::AuthorizationStatus status)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()), locationStatus(statusText(status)) {}

VayloLogDataLocation::VayloLogDataLocation(LogSubType subtype, platform::AuthorizationStatus status, int accuracyStatus)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()),
      locationStatus(statusText(status)),
      accuracyStatus(accuracyText(accuracyStatus)) {}

VayloLogDataLocation::VayloLogDataLocation(LogSubType subtype, bool isServiceEnabled)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()), isServiceEnabled(isServiceEnabled) {}

std::optional<orvane::JsonEncodingError> VayloLogDataLocation::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    // Null is written, not omitted, both for a status without text and for a services record.
    json["locationStatus"] = locationStatus ? nlohmann::ordered_json(*locationStatus) : nlohmann::ordered_json();
    if (accuracyStatus) json["accuracyStatus"] = *accuracyStatus;
    // This key is written for permission records too, where the value stays false.
    json["isServiceEnabled"] = isServiceEnabled;
    return std::nullopt;
}

} // namespace vaylo
