/*
 * Builds REDIRECT records and other kinds that share the same fields. Each constructor sets the
 * kind, type and origin, then calls fill. fill reads the flags through the base interface and the
 * rest through dynamic casts. encode writes every field after the common keys, with nulls for
 * those left empty.
 */
#include "VayloAnalytics/model/log/VayloLogDataRedirect.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloConnection/VayloCampaign.hpp"
#include "VayloConnection/VayloPlaceInformation.hpp"
#include "VayloConnection/VayloPushNotification.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {
VayloLogDataRedirect::VayloLogDataRedirect(LogSubType subType,
                                           const std::shared_ptr<orvane::PlaceInformation>& placeInformation)
    : VayloLogData(subType, orvane::TimeProviderAbsolute()) {
    fill(placeInformation.get());
}

VayloLogDataRedirect::VayloLogDataRedirect(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                                           PlaceRedirectType redirectType, std::optional<std::string> from)
    : VayloLogData(LogSubType::redirect, orvane::TimeProviderAbsolute()),
      redirectType(redirectType),
      from(std::move(from)) {
    fill(placeNotification.get());
}

VayloLogDataRedirect::VayloLogDataRedirect(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction,
                                           PlaceRedirectType redirectType, std::optional<std::string> from)
    : VayloLogData(LogSubType::redirect, orvane::TimeProviderAbsolute()),
      redirectType(redirectType),
      from(std::move(from)) {
    fill(placeInAppAction.get());
}

void VayloLogDataRedirect::fill(const orvane::PlaceInformation* placeInformation) {
    // Called only from the constructors, so every field is still empty here; with no content even
    // the two flags stay empty.
    if (!placeInformation) return;
    // The flags come from the base interface, so any content class sets them, even one that is not
    // a VayloPlaceInformation.
    isPersistentNotification = placeInformation->getNotificationIsPersistent();
    isExitNotification = placeInformation->getNotificationIsOnExit();
    const auto* content = dynamic_cast<const VayloPlaceInformation*>(placeInformation);
    if (!content) return;
    // A push carries no access: the hash is cleared and the technology is the fixed text "PUSH".
    if (const auto* push = dynamic_cast<const VayloPushNotification*>(content)) {
        technoHash.reset();
        technoType = "PUSH";
        const auto campaign = std::dynamic_pointer_cast<VayloCampaign>(push->getCampaign());
        // A push whose campaign is missing or not a VayloCampaign also gets no push id, since this
        // returns before reading it.
        if (!campaign) return;
        campaignId = campaign->getId();
        campaignName = campaign->name;
        pushId = push->getPushId();
        return;
    }
    const auto& details = content->getContentDetails();
    if (!details) return;
    const auto& access = details->getAccess();
    // Without an access, the access fields, url and technology stay empty, while the point of
    // interest, name and campaign are still read.
    if (access) {
        accessId = access->id;
        accessName = access->name;
    }
    if (details->getPoi()) poiId = details->getPoi()->id;
    // Set even without a point of interest.
    poiName = details->getCustomValue("Name", "Nom");
    if (access) url = access->getUrl();
    if (access && access->getTechnology()) {
        technoHash = access->getTechnology()->hashString;
        technoType = std::string(rawValue(access->getTechnology()->type));
    }
    if (const auto& campaign = details->getCampaign()) {
        campaignId = campaign->id;
        campaignName = campaign->name;
    }
}

std::optional<orvane::JsonEncodingError> VayloLogDataRedirect::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["access_name"] = orNull(accessName);
    json["access_id"] = orNull(accessId);
    json["poi_id"] = orNull(poiId);
    json["poi_name"] = orNull(poiName);
    json["url"] = orNull(url);
    json["techno_hash"] = orNull(technoHash);
    json["techno_type"] = orNull(technoType);
    json["campaign_id"] = orNull(campaignId);
    json["campaign_name"] = orNull(campaignName);
    // The constructor taking only a kind leaves the type unset, so its records carry "" here.
    json["redirect_type"] = redirectType ? std::string(redirectTypeText(*redirectType)) : std::string();
    json["from"] = orNull(from);
    json["is_exit_notification"] = orNull(isExitNotification);
    json["is_persistent_notification"] = orNull(isPersistentNotification);
    json["push_id"] = orNull(pushId);
    return std::nullopt;
}

} // namespace vaylo
