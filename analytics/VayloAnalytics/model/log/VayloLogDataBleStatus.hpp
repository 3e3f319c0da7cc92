#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The payload of a Bluetooth status record: the Bluetooth state's text
// ("enabled", "disabled", "unauthorized", "not_supported", or "" while the
// state is not determined or resetting), unchanged. The kind is the caller's
// (the system gives "BLE_STATUS").
//
// JSON form, after the common keys: "bluetoothState"; null when none, which a
// built record never is.
class VayloLogDataBleStatus final : public VayloLogData {
public:
    VayloLogDataBleStatus(LogSubType subtype, std::string bluetoothState);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> bluetoothState;
};

} // namespace vaylo
