/*
 * Builds a Bluetooth status payload stamped with the current absolute time, and writes it as the
 * common keys followed by "bluetoothState".
 */
#include "VayloAnalytics/model/log/VayloLogDataBleStatus.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataBleStatus::VayloLogDataBleStatus(LogSubType subtype, std::string bluetoothState)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()), bluetoothState(std::move(bluetoothState)) {}

std::optional<orvane::JsonEncodingError> VayloLogDataBleStatus::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    // Null is written only for an empty optional, and the constructor always sets one.
    json["bluetoothState"] = bluetoothState ? nlohmann::ordered_json(*bluetoothState) : nlohmann::ordered_json();
    return std::nullopt;
}

} // namespace vaylo
