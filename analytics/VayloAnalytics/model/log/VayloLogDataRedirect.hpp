#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/PlaceInformation.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "VayloAnalytics/model/log/PlaceRedirectType.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

// The payload of a redirect: the user was taken from a place content to its
// target (a tapped notification, or a redirect the host performs from an
// in-app action). It carries the redirect type and origin, the content's two
// notification flags (read from any content) and, for the content model's
// classes, where the content comes from; for a VayloPushNotification, the
// technology "PUSH", its campaign and the push id instead.
//
// JSON form: the common keys, then "access_name", "access_id", "poi_id",
// "poi_name", "url", "techno_hash", "techno_type", "campaign_id",
// "campaign_name" (null when empty), "redirect_type" (its text, or "" when
// none is set: never null), "from", "is_exit_notification",
// "is_persistent_notification" and "push_id" (null when empty). Every key is
// always written.
class VayloLogDataRedirect : public VayloLogData {
public:
    // A payload of kind `subType` filled from the content (which may be of
    // any class, or null); no redirect type, no origin.
    VayloLogDataRedirect(LogSubType subType, const std::shared_ptr<orvane::PlaceInformation>& placeInformation);
    // A REDIRECT payload from the content, with the type and origin given.
    VayloLogDataRedirect(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                         PlaceRedirectType redirectType, std::optional<std::string> from);
    VayloLogDataRedirect(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction,
                         PlaceRedirectType redirectType, std::optional<std::string> from);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> pushId;
    std::optional<std::string> accessName;
    std::optional<std::string> accessId;
    std::optional<std::string> poiId;
    std::optional<std::string> poiName;
    std::optional<std::string> url;
    std::optional<std::string> technoHash;
    std::optional<std::string> technoType;
    std::optional<std::string> campaignId;
    std::optional<std::string> campaignName;
    std::optional<PlaceRedirectType> redirectType;
    std::optional<std::string> from;
    std::optional<bool> isPersistentNotification;
    std::optional<bool> isExitNotification;

private:
    void fill(const orvane::PlaceInformation* placeInformation);
};

} // namespace vaylo
