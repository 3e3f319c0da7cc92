#pragma once

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/PlaceInformation.hpp"
#include "OrvaneActions/model/PlaceNotification.hpp"
#include "OrvaneCommon/LocationWithContext.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/model/log/AccessLocation.hpp"
#include "VayloAnalytics/model/log/VayloLogData.hpp"
#include "VayloAnalytics/model/log/VayloPlaceBeacon.hpp"

#include <memory>
#include <optional>
#include <string>

namespace vaylo {

class VayloPlaceNotification;

// The payload of a place content put in front of the user: a local
// notification (BEACON_NOTIFICATION, GEOFENCE_ZONE_NOTIFICATION) or an
// in-app action (BEACON_ALERT, GEOFENCE_ZONE_ALERT), with where the content
// comes from, read from the content model (VayloPlaceInformation and its
// details). A content of another class gives a record of kind UNKNOWN whose
// place fields are empty; it is still a valid record.
//
// Records are built by the factories below, which construct the payload
// first and then run the two hooks on the finished object, so a payload
// class that overrides them (the push payload) gets its own behaviour.
//
// JSON form: the common keys, then "access_name", "access_id", "poi_id",
// "poi_name", "url", "tag", "techno_hash", "techno_type", "campaign_id",
// "campaign_name", "beacon", "location", "user_location", "radius" (each null
// when empty); "distance" only when present and below tenMillions (else a
// debug line says why it is left out); then "is_exit_notification" and
// "is_persistent_notification" (null when empty).
class VayloLogDataPlaceInformation : public VayloLogData {
public:
    // An empty place payload of kind `subtype`: every place field empty.
    VayloLogDataPlaceInformation(LogSubType subtype, const orvane::TimeProvider& timeProvider);

    // A notification record: kind UNKNOWN, then, for a VayloPlaceNotification,
    // determineSubtypeForNotification(); the place fields from the content
    // (generateVayloLogData); the user location when one is given. The two
    // notification flags stay empty. Never null.
    static std::shared_ptr<VayloLogDataPlaceInformation> create(
        const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
        std::optional<orvane::LocationWithContext> userLocation = std::nullopt);
    // An in-app action record: for a VayloPlaceInAppAction, BEACON_ALERT, or
    // GEOFENCE_ZONE_ALERT when its details' technology is the geofence zone,
    // and its two notification flags; UNKNOWN and no flags for any other
    // class. Then the place fields from the content. Never null.
    static std::shared_ptr<VayloLogDataPlaceInformation> create(
        const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction);

    // The kind of a notification content: GEOFENCE_ZONE_NOTIFICATION when its
    // details have a technology whose raw text is "GEOFENCE_ZONE",
    // BEACON_NOTIFICATION otherwise.
    virtual LogSubType determineSubtypeForNotification(const VayloPlaceNotification& vayloPlaceNotification) const;
    // Copies where the content comes from into the place fields; nothing
    // unless it is a VayloPlaceInformation with details. Access, point of
    // interest, url and campaign fields are emptied when their part is
    // missing; the technology fields, the distance and the place objects
    // keep what they held when theirs is.
    virtual void generateVayloLogData(const std::shared_ptr<orvane::PlaceInformation>& placeInformation);

    std::optional<orvane::JsonEncodingError> encode(nlohmann::ordered_json& json) const override;

    std::optional<std::string> accessName;
    std::optional<std::string> accessId;
    std::optional<std::string> poiId;
    std::optional<std::string> poiName;
    std::optional<std::string> url;
    std::optional<std::string> tag;
    std::optional<std::string> technoHash;
    std::optional<std::string> technoType;
    std::optional<std::string> campaignId;
    std::optional<std::string> campaignName;
    std::optional<VayloPlaceBeacon> beacon;
    std::optional<AccessLocation> location;
    std::optional<orvane::LocationWithContext> userLocation;
    std::optional<double> radius;
    std::optional<double> distance;
    std::optional<bool> isPersistentNotification;
    std::optional<bool> isExitNotification;

protected:
    // A notification record of class `Payload` (this class or a subclass that
    // takes the (LogSubType, TimeProvider) constructor): built with kind
    // UNKNOWN and the wall clock, then filled through the hooks.
    template <class Payload>
    static std::shared_ptr<Payload> createNotificationRecord(
        const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
        std::optional<orvane::LocationWithContext> userLocation) {
        auto payload = std::make_shared<Payload>(LogSubType::unknown, orvane::TimeProviderAbsolute());
        static_cast<VayloLogDataPlaceInformation&>(*payload).fillFromPlaceNotification(placeNotification,
                                                                                       std::move(userLocation));
        return payload;
    }

private:
    void fillFromPlaceNotification(const std::shared_ptr<orvane::PlaceNotification>& placeNotification,
                                   std::optional<orvane::LocationWithContext> userLocation);
    void fillFromPlaceInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>& placeInAppAction);
};

} // namespace vaylo
