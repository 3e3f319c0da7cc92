#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <optional>

namespace vaylo {

// The payload of a Wi-Fi status record: the Wi-Fi switch. The kind is the
// caller's (the system gives "WIFI_STATUS").
//
// JSON form, after the common keys: "wifiStatus", a JSON boolean (true when
// Wi-Fi is on); null when none, which a built record never is.
class VayloLogDataWifiStatus final : public VayloLogData {
public:
    VayloLogDataWifiStatus(LogSubType subtype, bool wifiStatus);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<bool> wifiStatus;
};

} // namespace vaylo
