/*
 * Checks VayloLogPlaceInformation, the record built from a place content, using the contents the
 * fixtures provide. The kind and the payload class depend on the content's class and on its
 * details' technology. The place keys that follow the common ones are compared in order, tracing
 * how missing parts, foreign contents, geofence distances, user location, flags and push campaigns
 * fill those keys or leave them null. placeKeys cuts those keys out of the encoded payload, so
 * each test compares only them.
 */
#include "PlaceContentFixtures.hpp"

#include "VayloAnalytics/model/VayloLogsDataPushNotification.hpp"
#include "VayloAnalytics/model/log/VayloLogDataPlaceInformation.hpp"
#include "VayloAnalytics/model/log/VayloLogPlaceInformation.hpp"
#include "VayloConnection/TenMillions.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace ORVANE_UNITY_ID {

namespace {

using namespace placelogtest;
using vaylo::VayloLogPlaceInformation;

// A campaign of another class than the model's.
class OtherCampaign final : public orvane::Campaign {
public:
    // The id "other" never appears in a record, because push records only write campaigns of the
    // model's class.
    std::string getId() const override { return "other"; }
    double getStartDate() const override { return 0; }
    double getEndDate() const override { return 0; }
    orvane::ValueMap getFilters() const override { return {}; }
    std::vector<std::shared_ptr<orvane::Interval>> getIntervals() const override { return {}; }
};

// With no type, parts.technology stays unset; such details give the same kind as no details at
// all.
std::shared_ptr<const ContentDetails> detailsWithTechnology(std::optional<Technologies> type) {
    ContentDetails::Parts parts;
    if (type) parts.technology = technology(*type);
    return details(parts);
}

// The payload keys after the common ones, as one object.
Json placeKeys(const vaylo::VayloLog& log) {
    // Copying key by key into a new ordered object keeps the payload's order, so dump()
    // comparisons also check key order.
    const Json data = encoded(log)["data"];
    Json place = Json::object();
    for (const auto& key : keysAfter(data)) place[key] = data[key];
    return place;
}

class PlaceInformationLogTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

TEST_F(PlaceInformationLogTest, TheKindFollowsTheContentClassAndItsDetailsTechnology) {
    const auto host = std::make_shared<HostContent>();
    const auto campaign = std::make_shared<vaylo::VayloCampaign>("c", "C");
    // Each case builds its record lazily and gives the expected subtype and whether the payload
    // must be the push payload class.
    const struct {
        const char* name;
        std::function<std::shared_ptr<vaylo::VayloLog>()> build;
        const char* subtype;
        bool pushPayload;
    } cases[] = {
        {"notification without details",
         [] { return std::make_shared<VayloLogPlaceInformation>(notification(nullptr)); }, "BEACON_NOTIFICATION",
         false},
        {"notification, no technology",
         [] { return std::make_shared<VayloLogPlaceInformation>(notification(detailsWithTechnology({}))); },
         "BEACON_NOTIFICATION", false},
        {"notification, GEOFENCE",
         [] {
             return std::make_shared<VayloLogPlaceInformation>(
                 notification(detailsWithTechnology(Technologies::geofence)));
         },
         "BEACON_NOTIFICATION", false},
        {"notification, GEOFENCE_ZONE",
         [] {
             return std::make_shared<VayloLogPlaceInformation>(
                 notification(detailsWithTechnology(Technologies::geofenceZone)));
         },
         "GEOFENCE_ZONE_NOTIFICATION", false},
        {"in-app without details", [] { return std::make_shared<VayloLogPlaceInformation>(inAppAction(nullptr)); },
         "BEACON_ALERT", false},
        {"in-app, no technology",
         [] { return std::make_shared<VayloLogPlaceInformation>(inAppAction(detailsWithTechnology({}))); },
         "BEACON_ALERT", false},
        {"in-app, GEOFENCE",
         [] {
             return std::make_shared<VayloLogPlaceInformation>(
                 inAppAction(detailsWithTechnology(Technologies::geofence)));
         },
         "BEACON_ALERT", false},
        {"in-app, GEOFENCE_ZONE",
         [] {
             return std::make_shared<VayloLogPlaceInformation>(
                 inAppAction(detailsWithTechnology(Technologies::geofenceZone)));
         },
         "GEOFENCE_ZONE_ALERT", false},
        {"push with campaign", [&] { return std::make_shared<VayloLogPlaceInformation>(push(campaign)); },
         "PUSH_NOTIFICATION", true},
        {"push without campaign, zone details",
         [] {
             // Zone details do not change a push's kind.
             return std::make_shared<VayloLogPlaceInformation>(
                 push(nullptr, detailsWithTechnology(Technologies::geofenceZone)));
         },
         "PUSH_NOTIFICATION", true},
        {"host notification",
         [&] { return std::make_shared<VayloLogPlaceInformation>(std::shared_ptr<orvane::PlaceNotification>(host)); },
         "UNKNOWN", true},
        {"host in-app action",
         [&] { return std::make_shared<VayloLogPlaceInformation>(std::shared_ptr<orvane::PlaceInAppAction>(host)); },
         "UNKNOWN", false},
    };
    // Only GEOFENCE_ZONE switches a notification or in-app action to its zone kind; GEOFENCE, no
    // technology and no details all keep the beacon kind. Model pushes always get
    // PUSH_NOTIFICATION and the push payload. The same host object gives the push payload when
    // passed as a notification, but not when passed as an in-app action.
    for (const auto& c : cases) {
        const auto log = c.build();
        EXPECT_EQ(encoded(*log)["data"]["subtype"], c.subtype) << c.name;
        // The payload class is checked through dynamic_cast on log->data.
        EXPECT_EQ(dynamic_cast<const vaylo::VayloLogDataPushNotification*>(log->data.get()) != nullptr, c.pushPayload)
            << c.name;
    }
}

// Every place key in order; the kind comes from the details' technology, the
// techno keys from the access's.
TEST_F(PlaceInformationLogTest, ANotificationRecordCopiesWhereTheContentComesFrom) {
    auto parts = fullParts();
    parts.technology = technology(Technologies::geofenceZone);
    // A beacon place fills the beacon object, while location and radius stay null because only a
    // geofence place fills them.
    parts.place = beaconPlace();
    const VayloLogPlaceInformation log(notification(details(parts)));
    EXPECT_EQ(encoded(log)["data"]["subtype"], "GEOFENCE_ZONE_NOTIFICATION");
    // Major and minor are written as texts and rssi and distance as numbers. No distance key
    // appears, because the place is not a geofence.
    EXPECT_EQ(
        placeKeys(log).dump(),
        R"({"access_name":"Front door","access_id":"acc-1","poi_id":"poi-9","poi_name":"Main shop",)"
        R"("url":"https://shop.test/door","tag":"shoes","techno_hash":"beacon-hash","techno_type":"BEACON",)"
        R"("campaign_id":"camp-3","campaign_name":"Winter sale","beacon":{"uuid":"AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB",)"
        R"("major":"1","minor":"20","rssi":-61,"distance":2.25},"location":null,"user_location":null,"radius":null,)"
        R"("is_exit_notification":null,"is_persistent_notification":null})");
}

TEST_F(PlaceInformationLogTest, MissingPartsAndForeignContentsLeaveThePlaceKeysNull) {
    // Only "Nom" is set, and poi_name falls back to it.
    ContentDetails::Parts nomOnly;
    nomOnly.customValues = {{"Nom", "Boutique"}};
    ContentDetails::Parts accessWithoutExtras;
    // The access is built from its id and name alone, so url and technology stay unset.
    accessWithoutExtras.access = std::make_shared<vaylo::Access>("acc-2", "Side door");
    // Expects every key not named in except to be null, and returns the object for further checks.
    const auto nulls = [](Json place, std::initializer_list<const char*> except) {
        for (const auto& [key, value] : place.items()) {
            if (std::find(except.begin(), except.end(), key) == except.end()) {
                EXPECT_TRUE(value.is_null()) << key;
            }
        }
        return place;
    };
    auto place = nulls(placeKeys(VayloLogPlaceInformation(notification(details(nomOnly)))), {"poi_name"});
    EXPECT_EQ(place["poi_name"], "Boutique");
    place = nulls(placeKeys(VayloLogPlaceInformation(notification(details(accessWithoutExtras)))),
                  {"access_name", "access_id"});
    EXPECT_EQ(place["access_id"], "acc-2");
    // A host in-app action fills nothing: the sixteen fixed keys, flags included, are all present
    // and all null.
    place = nulls(
        placeKeys(VayloLogPlaceInformation(std::shared_ptr<orvane::PlaceInAppAction>(std::make_shared<HostContent>()))),
        {});
    EXPECT_EQ(place.size(), 16u); // no distance
    EXPECT_FALSE(place.contains("distance"));
}

// The distance is written only when present and below ten million; else one
// debug line with its shortest text, "Nan" when there is none. The radius
// and the centre are written in every case.
TEST_F(PlaceInformationLogTest, AGeofencePlaceWritesItsCentreRadiusAndAUsableDistance) {
    // written is what the distance key must hold, with the key absent when it is nullopt. trace is
    // the text expected after the debug prefix, or nullptr when no line may appear.
    const struct {
        std::optional<double> distance;
        std::optional<double> written;
        const char* trace;
    } cases[] = {
        {42.5, 42.5, nullptr},
        {std::nullopt, std::nullopt, "Nan"},
        {vaylo::tenMillions, std::nullopt, "10000000.0"},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt, "nan"},
    };
    // Ten million itself is refused, so the limit is exclusive. NaN prints as "nan", while a
    // missing distance prints "Nan".
    for (const auto& c : cases) {
        ContentDetails::Parts parts;
        parts.place = geofencePlace(c.distance);
        // The capture lives only for one iteration, so each case counts only its own lines.
        testsupport::ScopedLogCapture logs;
        const Json place = placeKeys(VayloLogPlaceInformation(notification(details(parts))));
        EXPECT_EQ(place["location"].dump(), R"({"lat":48.85,"lng":2.35})");
        EXPECT_EQ(place["radius"], 150.0);
        EXPECT_EQ(place.contains("distance"), c.written.has_value());
        if (c.written) {
            EXPECT_EQ(place["distance"], *c.written);
        }
        // Matching on the prefix catches any distance line, so a case with no trace must find none
        // at all.
        const auto lines = logs->matching("[Log VayloLogDataPlaceInformation] distance too high or null: ");
        if (!c.trace) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.trace;
        EXPECT_EQ(lines[0].message(),
                  std::string("[Log VayloLogDataPlaceInformation] distance too high or null: ") + c.trace);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::debug);
        EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/model/log/VayloLogDataPlaceInformation");
        EXPECT_EQ(lines[0].function, "encode(to:)");
        // Only refused distances reach this point. With no distance key, is_exit_notification
        // moves up to index 14, right after radius, where a written distance would otherwise sit.
        const auto keys = keysAfter(encoded(VayloLogPlaceInformation(notification(details(parts))))["data"]);
        EXPECT_EQ(keys[13], "radius");
        EXPECT_EQ(keys[14], "is_exit_notification");
    }
}

TEST_F(PlaceInformationLogTest, UserLocationAndFlagsGoWhereTheirRecordsPutThem) {
    // The timestamp of 1700000000.25 s is written as 1700000000250 ms in user_location.
    const orvane::LocationWithContext here(45.5, 4.25, 1700000000.25);
    const Json notified = placeKeys(VayloLogPlaceInformation(notification(nullptr), here));
    EXPECT_EQ(notified["user_location"].dump(), R"({"lat":45.5,"lng":4.25,"timestamp":1700000000250})");
    // A push record writes the same user_location object as a notification record.
    const Json pushed = encoded(VayloLogPlaceInformation(push(nullptr), here))["data"];
    EXPECT_EQ(pushed["user_location"], notified["user_location"]);

    auto v = values();
    v.notificationIsOnExit = true;
    v.notificationIsPersistent = false;
    // A model in-app action writes both flags as given, false included.
    const Json inApp = placeKeys(VayloLogPlaceInformation(inAppAction(nullptr, v)));
    EXPECT_EQ(inApp["is_exit_notification"], true);
    EXPECT_EQ(inApp["is_persistent_notification"], false);
    auto flagged = values();
    flagged.notificationIsOnExit = flagged.notificationIsPersistent = true;
    // A model notification leaves both flags null, here even with both set.
    const Json notifiedFlags = placeKeys(VayloLogPlaceInformation(notification(nullptr, flagged)));
    EXPECT_TRUE(notifiedFlags["is_exit_notification"].is_null());
    EXPECT_TRUE(notifiedFlags["is_persistent_notification"].is_null());
}

// A push record carries "PUSH", its campaign and push id, and none of the
// content's other origins; without a campaign of the model, no campaign and
// no push id.
TEST_F(PlaceInformationLogTest, APushRecordCarriesItsCampaignAndPushIdLast) {
    auto parts = fullParts();
    parts.place = beaconPlace();
    const auto campaign = std::make_shared<vaylo::VayloCampaign>("camp-P", "Push campaign");
    // The campaign comes from the push itself, not from the details' "camp-3", and push_id is
    // appended after the sixteen fixed keys.
    const Json withCampaign = placeKeys(VayloLogPlaceInformation(push(campaign, details(parts))));
    EXPECT_EQ(withCampaign.dump(),
              R"({"access_name":null,"access_id":null,"poi_id":null,"poi_name":null,"url":null,"tag":null,)"
              R"("techno_hash":null,"techno_type":"PUSH","campaign_id":"camp-P","campaign_name":"Push campaign",)"
              R"("beacon":null,"location":null,"user_location":null,"radius":null,"is_exit_notification":null,)"
              R"("is_persistent_notification":null,"push_id":"push-77"})");
    // The push still has the id "push-77", but push_id is written only together with a model
    // campaign.
    for (const std::shared_ptr<orvane::Campaign>& none :
         {std::shared_ptr<orvane::Campaign>(), std::shared_ptr<orvane::Campaign>(std::make_shared<OtherCampaign>())}) {
        const Json without = placeKeys(VayloLogPlaceInformation(push(none)));
        EXPECT_EQ(without["techno_type"], "PUSH");
        EXPECT_TRUE(without["campaign_id"].is_null());
        EXPECT_TRUE(without["campaign_name"].is_null());
        EXPECT_TRUE(without["push_id"].is_null());
    }
    // Passed as a notification, the host content gets the push payload, yet every key, push_id
    // included, stays null, even though its campaign is of the model's class.
    const Json host = placeKeys(
        VayloLogPlaceInformation(std::shared_ptr<orvane::PlaceNotification>(std::make_shared<HostContent>())));
    for (const auto& [key, value] : host.items()) EXPECT_TRUE(value.is_null()) << key;
}

} // namespace

} // namespace ORVANE_UNITY_ID
