/*
 * Builds the contents, content details and places that the place-record tests pass to the log
 * classes, plus helpers that encode a record and read the payload keys after the common ones.
 * fullParts fills every part of a ContentDetails and details wraps those parts. notification,
 * inAppAction and push then wrap the details in VayloConnection's content classes, sharing the
 * fields from values(). beaconPlace and geofencePlace give the two kinds of place a detail can
 * point at. HostContent implements the host's interfaces directly, so the log classes cannot treat
 * it as one of the model's contents.
 */
#pragma once

// Contents of the back end's content model, and one host content outside it,
// for the place records' tests.

#include "OrvaneActions/model/PlaceInAppAction.hpp"
#include "OrvaneActions/model/PushNotification.hpp"
#include "OrvaneCommon/JsonEncodable.hpp"
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "VayloConnection/ContentDetails.hpp"
#include "VayloConnection/VayloPlaceInAppAction.hpp"
#include "VayloConnection/VayloPlaceLocation.hpp"
#include "VayloConnection/VayloPlaceNotification.hpp"
#include "VayloConnection/VayloPushNotification.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace placelogtest {

using Json = nlohmann::ordered_json;
using vaylo::ContentDetails;
using vaylo::Technologies;

// The default hash serves tests that only look at the type; fullParts passes its own hash so that
// the access's technology can be told apart in the output.
inline std::shared_ptr<const vaylo::Technology> technology(Technologies type, std::string hash = "hash-1") {
    return std::make_shared<vaylo::Technology>(std::move(hash), type);
}

// Details with every part: access "acc-1" "Front door" (url, a beacon
// technology), point of interest, campaign, tag and the custom name.
inline ContentDetails::Parts fullParts() {
    ContentDetails::Parts parts;
    parts.access = std::make_shared<vaylo::Access>("acc-1", "Front door", "https://shop.test/door",
                                                   technology(Technologies::beacon, "beacon-hash"));
    parts.poi = std::make_shared<vaylo::Poi>("poi-9");
    parts.campaign = std::make_shared<vaylo::VayloCampaign>("camp-3", "Winter sale");
    parts.tag = "shoes";
    // Both custom names are set. The expected records show poi_name taking the "Name" value, while
    // details holding only "Nom" write "Boutique".
    parts.customValues = {{"Name", "Main shop"}, {"Nom", "Boutique"}};
    return parts;
}

inline std::shared_ptr<const ContentDetails> details(ContentDetails::Parts parts) {
    return std::make_shared<ContentDetails>(std::move(parts));
}

// uniqId can be overridden, so that push contents carry their own id ("push-content").
inline vaylo::VayloPlaceInformation::Values values(const std::string& uniqId = "content-1") {
    vaylo::VayloPlaceInformation::Values values;
    values.placeId = "place-1";
    values.uniqId = uniqId;
    values.title = "Welcome";
    return values;
}

inline std::shared_ptr<vaylo::VayloPlaceNotification> notification(std::shared_ptr<const ContentDetails> contentDetails,
                                                                   vaylo::VayloPlaceInformation::Values v = values()) {
    // Passing nullptr details gives a content with no origins, which the tests use for the
    // all-null cases.
    return std::make_shared<vaylo::VayloPlaceNotification>(std::move(v), std::move(contentDetails));
}

inline std::shared_ptr<vaylo::VayloPlaceInAppAction> inAppAction(std::shared_ptr<const ContentDetails> contentDetails,
                                                                 vaylo::VayloPlaceInformation::Values v = values()) {
    return std::make_shared<vaylo::VayloPlaceInAppAction>(
        std::move(v), std::move(contentDetails), vaylo::VayloPlaceInAppAction::Conditions{"none", {}, "open", 1});
}

// The push id is always "push-77". The campaign may be null or of a foreign class, which the push
// tests use to check which keys stay null.
inline std::shared_ptr<vaylo::VayloPushNotification> push(
    std::shared_ptr<orvane::Campaign> campaign, std::shared_ptr<const ContentDetails> contentDetails = nullptr) {
    return std::make_shared<vaylo::VayloPushNotification>("push-77", values("push-content"), std::move(contentDetails),
                                                          0, std::move(campaign));
}

inline std::shared_ptr<const orvane::Place> beaconPlace() {
    platform::Beacon beacon;
    // The dereference relies on this fixed text parsing; the records write the UUID back in upper
    // case.
    beacon.proximityUUID = *platform::Uuid::parse("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb");
    beacon.major = 1;
    beacon.minor = 20;
    beacon.proximity = platform::Proximity::near;
    // rssi and accuracy come back in the record as "rssi" and "distance", while major and minor
    // are written as texts.
    beacon.rssi = -61;
    beacon.accuracy = 2.25;
    return orvane::PlaceBeacon::create(beacon);
}

inline std::shared_ptr<const orvane::Place> geofencePlace(std::optional<double> distance) {
    platform::Location centre;
    centre.coordinate = {48.85, 2.35};
    // The distance is passed through as given, so tests can supply none, a normal value, ten
    // million or NaN.
    return vaylo::VayloPlaceLocation::create("zone-1", centre, 150.0, distance);
}

// A content of the host's own model (no class of VayloConnection's): a
// notification, in-app action and push at once, exit and persistent.
class HostContent final : public orvane::PushNotification, public orvane::PlaceInAppAction {
public:
    std::string getPlaceId() const override { return "host-place"; }
    std::string getUniqId() const override { return "host-content"; }
    // There is no state to copy, so a fresh host content is a full duplicate.
    std::shared_ptr<orvane::PlaceContent> duplicate() const override { return std::make_shared<HostContent>(); }
    std::string getTitle() const override { return ""; }
    std::string getDescription() const override { return ""; }
    std::string getTextToSpeech() const override { return ""; }
    std::string getImage() const override { return ""; }
    std::string getThumbnail() const override { return ""; }
    std::string getDeepLink() const override { return ""; }
    std::string getTag() const override { return "host-tag"; }
    std::optional<std::string> getGroup() const override { return std::nullopt; }
    std::string getGroupId() const override { return ""; }
    bool hasContent() const override { return true; }
    bool hasTag() const override { return true; }
    bool isInApp() const override { return true; }
    bool hasImage() const override { return false; }
    bool hasThumbnail() const override { return false; }
    int getPlaceProximity() const override { return 0; }
    double getLatitude() const override { return 0; }
    double getLongitude() const override { return 0; }
    // Both flags are true, so a test can tell whether a record reads the flags of any content
    // (redirect records do) or leaves them null (place records do for this class).
    bool getNotificationIsPersistent() const override { return true; }
    bool getNotificationIsOnExit() const override { return true; }
    int getRadius() const override { return 0; }
    int getDwellTime() const override { return 0; }
    std::optional<double> getDeliveredDate() const override { return std::nullopt; }
    void setDeliveredDate(std::optional<double>) override {}
    int getDelay() const override { return 0; }
    // The campaign is of the model's class, yet place and redirect records still write no campaign
    // for this content, which shows they check the content's class.
    std::shared_ptr<orvane::Campaign> getCampaign() const override {
        return std::make_shared<vaylo::VayloCampaign>("host-camp", "Host campaign");
    }
    std::string getPushId() const override { return "host-push"; }
    std::string getDefaultConditions() const override { return "none"; }
    std::string getCustomConditions() const override { return ""; }
    bool hasCustomConditions() const override { return false; }
    std::string getAction() const override { return ""; }
    std::int64_t getActionProximity() const override { return 0; }
};

// The record's JSON, or a failure of the test when it cannot be encoded.
inline Json encoded(const orvane::JsonEncodable& value) {
    // encode reports failure through its returned error. The JSON is returned either way, so the
    // caller's later expectations still run.
    Json json;
    const auto error = value.encode(json);
    EXPECT_FALSE(error.has_value()) << (error ? error->description : "");
    return json;
}

// The payload's keys after the fifteen-or-fewer common ones, in order.
inline std::vector<std::string> keysAfter(const Json& data, const std::string& lastCommonKey = "time_in_db") {
    // The flag is set after the check, so lastCommonKey itself is left out, and an absent key
    // yields an empty list. ordered_json keeps insertion order, which makes the positions
    // meaningful.
    std::vector<std::string> keys;
    bool after = false;
    for (const auto& [key, value] : data.items()) {
        if (after) keys.push_back(key);
        if (key == lastCommonKey) after = true;
    }
    return keys;
}

} // namespace placelogtest
