/*
 * Builds a notification-status record: the permission text moved into a payload of kind
 * notificationStatus, inside an app-mobile envelope.
 */
#include "VayloAnalytics/model/log/VayloLogNotificationStatus.hpp"

#include "VayloAnalytics/model/log/VayloLogDataNotificationStatus.hpp"

#include <memory>
#include <utility>

namespace vaylo {

VayloLogNotificationStatus::VayloLogNotificationStatus(std::string notificationStatus)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataNotificationStatus>(LogSubType::notificationStatus,
                                                                                    std::move(notificationStatus))) {}

} // namespace vaylo
