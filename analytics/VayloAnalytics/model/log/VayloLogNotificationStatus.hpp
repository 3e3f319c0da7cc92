#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <string>

namespace vaylo {

// A "NOTIFICATION_STATUS" record: the notification permission's text
// (VayloLogDataNotificationStatus).
class VayloLogNotificationStatus final : public VayloLog {
public:
    explicit VayloLogNotificationStatus(std::string notificationStatus);
};

} // namespace vaylo
