#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <string>

namespace vaylo {

// A "BLE_STATUS" record: the Bluetooth state's text (VayloLogDataBleStatus).
class VayloLogBleStatus final : public VayloLog {
public:
    explicit VayloLogBleStatus(std::string bluetoothState);
};

} // namespace vaylo
