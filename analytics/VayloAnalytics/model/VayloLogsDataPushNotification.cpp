/*
 * Fills and writes the payload of a push-notification record. create() hands the notification to
 * the place payload's record builder, which calls back determineSubtypeForNotification() for the
 * kind and generateVayloLogData() for the push fields. encode() then appends push_id after the
 * place keys.
 */
#include "VayloAnalytics/model/VayloLogsDataPushNotification.hpp"

#include "VayloConnection/VayloCampaign.hpp"
#include "VayloConnection/VayloPushNotification.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {

VayloLogDataPushNotification::VayloLogDataPushNotification(LogSubType subtype, const orvane::TimeProvider& timeProvider)
    : VayloLogDataPlaceInformation(subtype, timeProvider) {}

std::shared_ptr<VayloLogDataPushNotification> VayloLogDataPushNotification::create(
    const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
    std::optional<orvane::LocationWithContext> userLocation) {
    return createNotificationRecord<VayloLogDataPushNotification>(placeNotification, std::move(userLocation));
}

LogSubType VayloLogDataPushNotification::determineSubtypeForNotification(const VayloPlaceNotification&) const {
    return LogSubType::pushNotification;
}

void VayloLogDataPushNotification::generateVayloLogData(
    const std::shared_ptr<orvane::PlaceInformation>& placeInformation) {
    const auto* push = dynamic_cast<const VayloPushNotification*>(placeInformation.get());
    if (!push) return;
    // techno_hash is emptied and techno_type is set before the campaign check. A push without a
    // VayloCampaign therefore still records "PUSH", but its campaign and push id fields keep
    // whatever they held.
    technoHash.reset();
    technoType = "PUSH";
    const auto campaign = std::dynamic_pointer_cast<VayloCampaign>(push->getCampaign());
    if (!campaign) return;
    campaignId = campaign->getId();
    campaignName = campaign->name;
    pushId = push->getPushId();
}

std::optional<orvane::JsonEncodingError> VayloLogDataPushNotification::encode(nlohmann::ordered_json& json) const {
    // The place payload writes the object first; an error there returns before push_id is added.
    if (auto error = VayloLogDataPlaceInformation::encode(json)) return error;
    json["push_id"] = pushId ? nlohmann::ordered_json(*pushId) : nlohmann::ordered_json(nullptr);
    return std::nullopt;
}

} // namespace vaylo
