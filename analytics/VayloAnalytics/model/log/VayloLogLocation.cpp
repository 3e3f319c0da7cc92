/*
 * Builds location-status records in three forms, each an app-mobile envelope whose payload carries
 * the locationStatus kind, whatever input it holds.
 */
#include "VayloAnalytics/model/log/VayloLogLocation.hpp"

#include "VayloAnalytics/model/log/VayloLogDataLocation.hpp"

#include <memory>

namespace vaylo {

VayloLogLocation::VayloLogLocation(platform::AuthorizationStatus status)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataLocation>(LogSubType::locationStatus, status)) {}

// accuracyStatus passes through as the raw integer, with no range check at this level.
VayloLogLocation::VayloLogLocation(platform::AuthorizationStatus status, int accuracyStatus)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataLocation>(LogSubType::locationStatus, status, accuracyStatus)) {}

VayloLogLocation::VayloLogLocation(bool isServiceEnabled)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataLocation>(LogSubType::locationStatus, isServiceEnabled)) {}

} // namespace vaylo
