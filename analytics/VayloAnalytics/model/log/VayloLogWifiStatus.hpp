#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"

namespace vaylo {

// A "WIFI_STATUS" record: whether Wi-Fi is on (VayloLogDataWifiStatus).
class VayloLogWifiStatus final : public VayloLog {
public:
    explicit VayloLogWifiStatus(bool wifiStatus);
};

} // namespace vaylo
