#pragma once

#include "VayloAnalytics/model/log/VayloLogDataPlaceInformation.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// The payload of a push message shown as a place notification: a place
// record of kind PUSH_NOTIFICATION whose technology is "PUSH", with the
// push's campaign and its identifier. Only a VayloPushNotification fills it;
// the place fields it does not set stay empty.
//
// JSON form: the place payload's keys, then "push_id" (null when empty).
class VayloLogDataPushNotification final : public VayloLogDataPlaceInformation {
public:
    // An empty push payload of kind `subtype`.
    VayloLogDataPushNotification(LogSubType subtype, const orvane::TimeProvider& timeProvider);

    // A push record: built as the place payload builds a notification record,
    // with this class's hooks: kind PUSH_NOTIFICATION for a
    // VayloPlaceNotification (UNKNOWN for any other class), the push fields,
    // the user location when one is given. Never null.
    static std::shared_ptr<VayloLogDataPushNotification> create(
        const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
        std::optional<orvane::LocationWithContext> userLocation = std::nullopt);

    // Always PUSH_NOTIFICATION.
    LogSubType determineSubtypeForNotification(const VayloPlaceNotification& vayloPlaceNotification) const override;
    // For a VayloPushNotification: techno_hash emptied, techno_type "PUSH";
    // then, when its campaign is a VayloCampaign, the campaign's id and name
    // and the push id. Nothing for any other content.
    void generateVayloLogData(const std::shared_ptr<orvane::PlaceInformation>& placeInformation) override;

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> pushId;
};

} // namespace vaylo
