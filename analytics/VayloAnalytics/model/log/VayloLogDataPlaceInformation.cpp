/*
 * Fills and encodes the payload of a place content shown to the user. The factories create an
 * empty payload and hand the content to a private fill step. That step chooses the kind and the
 * notification flags, then calls the virtual generateVayloLogData to copy the access, point of
 * interest, campaign, technology and place details. encode reads only the public fields, so
 * anything set on them between building and encoding is what gets written.
 */
#include "VayloAnalytics/model/log/VayloLogDataPlaceInformation.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "VayloConnection/TenMillions.hpp"
#include "VayloConnection/VayloPlaceInAppAction.hpp"
#include "VayloConnection/VayloPlaceLocation.hpp"
#include "VayloConnection/VayloPlaceNotification.hpp"

#include <nlohmann/json.hpp>
#include <utility>

namespace vaylo {
namespace {

constexpr const char* kLogSource = "analytics/VayloAnalytics/model/log/VayloLogDataPlaceInformation";

// Writes an encodable part under `key`, null when there is none.
template <typename T>
std::optional<orvane::JsonEncodingError> putPart(nlohmann::ordered_json& json, const char* key,
                                                 const std::optional<T>& part) {
    // An absent part is written as an explicit null, so the key is always present.
    if (!part) {
        json[key] = nullptr;
        return std::nullopt;
    }
    nlohmann::ordered_json object;
    // T must offer encode(ordered_json&) returning an optional error, as VayloPlaceBeacon,
    // AccessLocation and LocationWithContext do here; a failure returns before the key is set.
    if (auto error = part->encode(object)) return error;
    json[key] = std::move(object);
    return std::nullopt;
}

} // namespace

VayloLogDataPlaceInformation::VayloLogDataPlaceInformation(LogSubType subtype, const orvane::TimeProvider& timeProvider)
    : VayloLogData(subtype, timeProvider) {}

std::shared_ptr<VayloLogDataPlaceInformation> VayloLogDataPlaceInformation::create(
    const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
    std::optional<orvane::LocationWithContext> userLocation) {
    return createNotificationRecord<VayloLogDataPlaceInformation>(placeNotification, std::move(userLocation));
}

std::shared_ptr<VayloLogDataPlaceInformation> VayloLogDataPlaceInformation::create(
    const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction) {
    // The object is always of this class, so only this class's generateVayloLogData runs for an
    // in-app action.
    auto payload = std::make_shared<VayloLogDataPlaceInformation>(LogSubType::unknown, orvane::TimeProviderAbsolute());
    payload->fillFromPlaceInAppAction(placeInAppAction);
    return payload;
}

void VayloLogDataPlaceInformation::fillFromPlaceNotification(
    const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
    std::optional<orvane::LocationWithContext> userLocation) {
    // For any other class the kind stays UNKNOWN, yet the place fields are still attempted.
    if (const auto* notification = dynamic_cast<const VayloPlaceNotification*>(placeNotification.get())) {
        subtype = determineSubtypeForNotification(*notification);
    }
    generateVayloLogData(placeNotification);
    // Only replaces the location when one is given; an empty argument keeps whatever the payload
    // holds.
    if (userLocation) this->userLocation = std::move(userLocation);
}

void VayloLogDataPlaceInformation::fillFromPlaceInAppAction(
    const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction) {
    if (const auto* inAppAction = dynamic_cast<const VayloPlaceInAppAction*>(placeInAppAction.get())) {
        const auto& details = inAppAction->getContentDetails();
        // Both the details and their technology must exist; otherwise the action counts as a
        // beacon alert, e.g. an action without details gives BEACON_ALERT.
        const bool geofenceZone = details && details->getTechnology() &&
                                  position(details->getTechnology()->type) == position(Technologies::geofenceZone);
        subtype = geofenceZone ? LogSubType::geofenceZoneAlert : LogSubType::beaconAlert;
        isPersistentNotification = inAppAction->getNotificationIsPersistent();
        isExitNotification = inAppAction->getNotificationIsOnExit();
    }
    generateVayloLogData(placeInAppAction);
}

LogSubType VayloLogDataPlaceInformation::determineSubtypeForNotification(
    const VayloPlaceNotification& vayloPlaceNotification) const {
    const auto& details = vayloPlaceNotification.getContentDetails();
    // A technology other than the geofence zone, or none at all, gives a beacon notification.
    if (details && details->getTechnology() && rawValue(details->getTechnology()->type) == "GEOFENCE_ZONE") {
        return LogSubType::geofenceZoneNotification;
    }
    return LogSubType::beaconNotification;
}

void VayloLogDataPlaceInformation::generateVayloLogData(
    const std::shared_ptr<orvane::PlaceInformation>& placeInformation) {
    const auto* content = dynamic_cast<const VayloPlaceInformation*>(placeInformation.get());
    // A missing content or missing details leaves every place field as it was.
    if (!content || !content->getContentDetails()) return;
    const ContentDetails& details = *content->getContentDetails();
    const auto& access = details.getAccess();
    accessId = access ? std::optional<std::string>(access->id) : std::nullopt;
    accessName = access ? std::optional<std::string>(access->name) : std::nullopt;
    poiId = details.getPoi() ? std::optional<std::string>(details.getPoi()->id) : std::nullopt;
    // Always overwritten, even when the access or point of interest parts are missing; the value
    // is whatever getCustomValue gives for these two arguments.
    poiName = details.getCustomValue("Name", "Nom");
    url = access ? access->getUrl() : std::nullopt;
    tag = details.getTag();
    if (access && access->getTechnology()) {
        technoHash = access->getTechnology()->hashString;
        technoType = std::string(rawValue(access->getTechnology()->type));
    }
    const auto& campaign = details.getCampaign();
    campaignId = campaign ? std::optional<std::string>(campaign->id) : std::nullopt;
    campaignName = campaign ? std::optional<std::string>(campaign->name) : std::nullopt;
    const auto& place = details.getPlace();
    // The beacon and location checks are independent; a place that is neither leaves both objects
    // untouched.
    if (const auto* placeBeacon = dynamic_cast<const orvane::PlaceBeacon*>(place.get())) {
        beacon.emplace(*placeBeacon);
    }
    if (const auto* placeLocation = dynamic_cast<const VayloPlaceLocation*>(place.get())) {
        const auto& coordinate = placeLocation->getLocation().coordinate;
        location.emplace(coordinate.latitude, coordinate.longitude);
        // A place without a distance keeps the previous one, while radius below is overwritten
        // with whatever the place gives.
        if (const auto placeDistance = placeLocation->getDistance()) distance = placeDistance;
        radius = placeLocation->getRadius();
    }
}

std::optional<orvane::JsonEncodingError> VayloLogDataPlaceInformation::encode(nlohmann::ordered_json& json) const {
    if (auto error = VayloLogData::encode(json)) return error;
    json["access_name"] = orNull(accessName);
    json["access_id"] = orNull(accessId);
    json["poi_id"] = orNull(poiId);
    json["poi_name"] = orNull(poiName);
    json["url"] = orNull(url);
    json["tag"] = orNull(tag);
    json["techno_hash"] = orNull(technoHash);
    json["techno_type"] = orNull(technoType);
    json["campaign_id"] = orNull(campaignId);
    json["campaign_name"] = orNull(campaignName);
    // ordered_json keeps insertion order, so the keys come out as written; an encoding failure
    // here returns with the earlier keys already in json.
    if (auto error = putPart(json, "beacon", beacon)) return error;
    if (auto error = putPart(json, "location", location)) return error;
    if (auto error = putPart(json, "user_location", userLocation)) return error;
    if (radius) {
        if (auto error = putDouble(json, "radius", *radius)) return error;
    } else {
        json["radius"] = nullptr;
    }
    // E.g. a distance of 120.0 below tenMillions is written as 120.0, while an empty one logs
    // "Nan". A NaN distance also fails the comparison and is left out.
    if (distance && *distance < tenMillions) {
        if (auto error = putDouble(json, "distance", *distance)) return error;
    } else {
        orvane::GlobalLogger::shared().debug(
            [&] {
                return orvane::LogItems{"[Log VayloLogDataPlaceInformation] distance too high or null: ",
                                        distance ? orvane::NumberUtils::doubleText(*distance) : "Nan"};
            },
            kLogSource, "encode(to:)", __LINE__);
    }
    json["is_exit_notification"] = orNull(isExitNotification);
    json["is_persistent_notification"] = orNull(isPersistentNotification);
    return std::nullopt;
}

} // namespace vaylo
