/*
 * Holds a notification permission record of the caller's kind, stamped by the wall clock, and
 * encodes it after the common keys.
 */
#include "VayloAnalytics/model/log/VayloLogDataNotificationStatus.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataNotificationStatus::VayloLogDataNotificationStatus(LogSubType subtype, std::string notificationStatus)
    : VayloLogData(subtype, orvane::TimeProviderAbsolute()), notificationStatus(std::move(notificationStatus)) {}

std::optional<orvane::JsonEncodingError> VayloLogDataNotificationStatus::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    // Only a field reset after construction gives null; an empty text is written as "".
    json["notificationStatus"] = notificationStatus ? nlohmann::ordered_json(*notificationStatus)
                                                    : nlohmann::ordered_json();
    return std::nullopt;
}

} // namespace vaylo
