/*
 * Drives the enter/exit-region, redirect-notification, redirect-in-app and in-app-creation
 * generators through their callers: the simulated location service, the notification parser and
 * the in-app action manager. The recording manager keeps the order of its send and push calls and
 * the records themselves, which the helpers encode to read their data. Records from notifications
 * and in-app contents bring a push after each send, while region records bring none. The
 * place-content fixtures supply the contents, details and technologies.
 */
#include "../RecordingAnalyticsManager.hpp"
#include "../model/log/PlaceContentFixtures.hpp"

#include "OrvaneActions/inappaction/InAppActionManager.hpp"
#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/notification/NotificationManager.hpp"
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"
#include "VayloAnalytics/log/LogGeneratorEnterExitRegion.hpp"
#include "VayloAnalytics/log/LogGeneratorInAppActionCreation.hpp"
#include "VayloAnalytics/log/LogGeneratorRedirectInAppAction.hpp"
#include "VayloAnalytics/log/LogGeneratorRedirectNotification.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <map>

namespace ORVANE_UNITY_ID {

namespace {

using namespace placelogtest;
using vaylo::test::RecordingAnalyticsManager;
using Calls = std::vector<std::string>;

// Decodes the texts it was given contents for.
class TableJsonManager final : public orvane::PlaceJsonManager {
public:
    // Uses the content's unique id as its text, so it decodes back only if that id is also a key
    // in contents.
    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>& content) override {
        return content->getUniqId();
    }
    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string& json) override {
        const auto found = contents.find(json);
        // Text with no entry gives null rather than a content.
        return found == contents.end() ? nullptr : found->second;
    }
    std::map<std::string, std::shared_ptr<orvane::PlaceInformation>> contents;
};

// Accepts every in-app action offered.
class AcceptingListener final : public orvane::InAppActionDelegate {
public:
    bool createInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>&,
                           const std::shared_ptr<orvane::InAppActionStatusManagerDelegate>&) override {
        return true;
    }
    bool removeInAppAction(const std::shared_ptr<orvane::PlaceInAppAction>&, std::int64_t) override { return true; }
};

class PlaceEventGeneratorsTest : public ::testing::Test {
protected:
    // Encodes the record at the given index and reads its data subtype as a string. at() throws
    // past the records sent, and get throws if the subtype is not a string.
    std::string subtypeOf(std::size_t index) {
        return encoded(*analytics->logs.at(index))["data"]["subtype"].get<std::string>();
    }
    Json dataOf(std::size_t index) { return encoded(*analytics->logs.at(index))["data"]; }

    platform::sim::World world;
    std::shared_ptr<RecordingAnalyticsManager> analytics = std::make_shared<RecordingAnalyticsManager>();
};

// The location service holds the generator weakly; every region class is
// recorded, and no upload is asked for.
TEST_F(PlaceEventGeneratorsTest, RegionsEnteredAndLeftAreSentWithoutAnUpload) {
    auto generator = std::make_shared<vaylo::LogGeneratorEnterExitRegion>(analytics);
    world.location().addDelegate(generator);
    world.location().setAuthorizationStatus(platform::AuthorizationStatus::authorizedAlways);
    world.location().startMonitoring(
        platform::BeaconRegion(*platform::Uuid::parse("0b1e2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), 7, "door"));
    world.location().startMonitoring(platform::CircularRegion({48.85, 2.35}, 100, "mall"));
    // Running until idle lets the monitoring requests settle before the simulated crossings.
    world.runUntilIdle();
    ASSERT_TRUE(world.location().enterRegion("door"));
    ASSERT_TRUE(world.location().exitRegion("door"));
    ASSERT_TRUE(world.location().enterRegion("mall"));
    world.runUntilIdle();

    EXPECT_EQ(analytics->calls, (Calls{"send", "send", "send"}));
    EXPECT_EQ(subtypeOf(0), "BEACON_ENTER_REGION");
    EXPECT_EQ(subtypeOf(1), "BEACON_EXIT_REGION");
    // The beacon region was given major 7 and no minor, so major is sent as the string "7" and
    // minor as an empty string.
    EXPECT_EQ(dataOf(1)["major"], "7");
    EXPECT_EQ(dataOf(1)["minor"], "");
    EXPECT_EQ(subtypeOf(2), "BEACON_ENTER_REGION");
    // The circular region is sent with the beacon enter subtype but has no uuid field.
    EXPECT_FALSE(dataOf(2).contains("uuid"));
}

// Each tap through the notification side's parser is one redirect record of
// type NOTIFICATION without origin, followed by an upload request.
TEST_F(PlaceEventGeneratorsTest, ATappedNotificationIsARedirectThenAnUpload) {
    auto json = std::make_shared<TableJsonManager>();
    // The notification is stored under content-1, the key the user info below points at.
    json->contents["content-1"] = notification(details(fullParts()));
    orvane::LocalNotificationParser parser(json);
    parser.registerReceiveNotificatonContentDelegate(
        std::make_shared<vaylo::LogGeneratorRedirectNotification>(analytics));
    const nlohmann::json userInfo{{orvane::NotificationManager::KEY_PLACE_NOTIFICATION_JSON, "content-1"}};
    parser.didReceivePlaceNotification(userInfo);
    parser.didReceivePlaceNotification(userInfo);

    // Each tap gives its own send followed by a push.
    EXPECT_EQ(analytics->calls, (Calls{"send", "push", "send", "push"}));
    for (std::size_t index : {0u, 1u}) {
        const Json data = dataOf(index);
        EXPECT_EQ(data["subtype"], "REDIRECT");
        EXPECT_EQ(data["redirect_type"], "NOTIFICATION");
        EXPECT_TRUE(data["from"].is_null());
        EXPECT_EQ(data["access_id"], "acc-1");
    }
    // The same tap twice gives two separate record objects, not one reused.
    EXPECT_NE(analytics->logs[0], analytics->logs[1]);
}

TEST_F(PlaceEventGeneratorsTest, AnInAppRedirectKeepsItsOriginEvenEmpty) {
    vaylo::LogGeneratorRedirectInAppAction generator(analytics);
    // An empty origin is kept as an empty string, unlike the null origin of a notification
    // redirect.
    generator.sendLog(inAppAction(nullptr), vaylo::PlaceRedirectType::alert, "");
    generator.sendLog(std::make_shared<HostContent>(), vaylo::PlaceRedirectType::direct, "banner");
    EXPECT_EQ(analytics->calls, (Calls{"send", "push", "send", "push"}));
    EXPECT_EQ(dataOf(0)["redirect_type"], "ALERT");
    EXPECT_EQ(dataOf(0)["from"], "");
    EXPECT_EQ(dataOf(1)["redirect_type"], "DIRECT");
    EXPECT_EQ(dataOf(1)["from"], "banner");
    // The record carries is_exit_notification as true for the host content fixture.
    EXPECT_EQ(dataOf(1)["is_exit_notification"], true);
}

// Shown in-app actions become records through the in-app action manager's
// place results; a content that is no in-app action is one warning only.
TEST_F(PlaceEventGeneratorsTest, ShownInAppActionsAreRecordedAndOtherContentsOnlyWarned) {
    auto generator = std::make_shared<vaylo::LogGeneratorInAppActionCreation>(analytics);
    orvane::InAppActionManager manager(world.keyValueStores().standard());
    manager.setInAppActionDelegate(std::make_shared<AcceptingListener>());
    manager.addPlaceResult(generator);
    ContentDetails::Parts zone;
    zone.technology = technology(Technologies::geofenceZone);
    // A content without details is recorded with the beacon alert subtype, while details with the
    // geofence-zone technology give the zone alert subtype.
    manager.proximityContentsInForeground({inAppAction(nullptr, values("beacon-action"))});
    manager.proximityContentsInForeground({inAppAction(details(zone), values("zone-action"))});
    // Only after the world runs until idle are both records expected.
    world.runUntilIdle();
    ASSERT_EQ(analytics->calls, (Calls{"send", "push", "send", "push"}));
    EXPECT_EQ(subtypeOf(0), "BEACON_ALERT");
    EXPECT_EQ(subtypeOf(1), "GEOFENCE_ZONE_ALERT");

    // A content the generator cannot classify is still sent, as the third record, with subtype
    // UNKNOWN.
    generator->onPlaceContentDisplayed(std::make_shared<HostContent>());
    EXPECT_EQ(subtypeOf(2), "UNKNOWN");

    // The capture starts here, so only what the next call logs is counted.
    testsupport::ScopedLogCapture logs;
    analytics->calls.clear();
    // A notification is not an in-app action, so nothing reaches the manager and a single warning
    // is logged.
    generator->onPlaceContentDisplayed(notification(nullptr));
    EXPECT_TRUE(analytics->calls.empty());
    ASSERT_EQ(logs->entries().size(), 1u);
    const auto line = logs->entries()[0];
    EXPECT_EQ(line.message(), "Impossible to create logs inAppActionLogs for placeInformation: content-1 \"Welcome\"");
    EXPECT_EQ(line.level, orvane::LogLevel::warning);
    // The file, function and source position of the warning are checked exactly.
    EXPECT_EQ(line.file, "analytics/VayloAnalytics/log/LogGeneratorInAppActionCreation");
    EXPECT_EQ(line.function, "onPlaceContentDisplayed(placeInformation:)");
    EXPECT_EQ(line.line, 25);
}

} // namespace

} // namespace ORVANE_UNITY_ID
