/*
 * Builds a Wi-Fi status payload stamped with the current absolute time, and writes it after the
 * common keys with the switch as a JSON boolean.
 */
#include "VayloAnalytics/model/log/VayloLogDataWifiStatus.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {

VayloLogDataWifiStatus::VayloLogDataWifiStatus(LogSubType subtype, bool wifiStatus)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()), wifiStatus(wifiStatus) {}

std::optional<orvane::JsonEncodingError> VayloLogDataWifiStatus::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    // The field is public and not const, so it is null only if a caller has reset it after
    // construction.
    json["wifiStatus"] = wifiStatus ? nlohmann::ordered_json(*wifiStatus) : nlohmann::ordered_json();
    return std::nullopt;
}

} // namespace vaylo
