/*
 * Wraps a Bluetooth state text, moved in, in a BLE_STATUS payload under an app_mobile envelope.
 */
#include "VayloAnalytics/model/log/VayloLogBleStatus.hpp"

#include "VayloAnalytics/model/log/VayloLogDataBleStatus.hpp"

#include <memory>
#include <utility>

namespace vaylo {

VayloLogBleStatus::VayloLogBleStatus(std::string bluetoothState)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataBleStatus>(LogSubType::bleStatus, std::move(bluetoothState))) {}

} // namespace vaylo
