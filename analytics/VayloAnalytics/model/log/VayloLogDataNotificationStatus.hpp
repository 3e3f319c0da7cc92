#pragma once

#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <optional>
#include <string>

namespace vaylo {

// The payload of a notification status record: the notification permission's
// text, unchanged. The kind is the caller's (the system gives
// "NOTIFICATION_STATUS").
//
// JSON form, after the common keys: "notificationStatus"; null when none,
// which a built record never is.
class VayloLogDataNotificationStatus final : public VayloLogData {
public:
    VayloLogDataNotificationStatus(LogSubType subtype, std::string notificationStatus);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> notificationStatus;
};

} // namespace vaylo
