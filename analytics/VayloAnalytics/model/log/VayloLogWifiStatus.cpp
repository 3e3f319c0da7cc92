/*
 * Builds a Wi-Fi status record whose payload kind is always wifiStatus and whose switch is the
 * given value.
 */
#include "VayloAnalytics/model/log/VayloLogWifiStatus.hpp"

#include "VayloAnalytics/model/log/VayloLogDataWifiStatus.hpp"

#include <memory>

namespace vaylo {

VayloLogWifiStatus::VayloLogWifiStatus(bool wifiStatus)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataWifiStatus>(LogSubType::wifiStatus, wifiStatus)) {}

} // namespace vaylo
