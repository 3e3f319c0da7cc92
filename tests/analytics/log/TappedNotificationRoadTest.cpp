/*
 * Follows a tapped place notification through the whole path. The notification parser decodes it,
 * the redirect generator records it, and a real analytics manager stores it and uploads it to a
 * scripted simulated HTTP endpoint. The shared initializer is prepared first, then the manager is
 * created and given parameters, and only then is the tap delivered. The test reads the one
 * captured request body, checks the record's fields and confirms that the local store is empty
 * afterwards.
 */
#include "../model/log/PlaceContentFixtures.hpp"

#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/notification/NotificationManager.hpp"
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"
#include "VayloAnalytics/VayloAnalyticsManager.hpp"
#include "VayloAnalytics/log/LogGeneratorRedirectNotification.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using namespace placelogtest;
using platform::sim::SimHttpService;

// This endpoint is set in the configuration and scripted on the simulated HTTP service, so the two
// match.
constexpr const char* kEndpoint = "https://logs.example.test/v1/logs";

// Answers the one content it holds, whatever the text.
class OneContentJsonManager final : public orvane::PlaceJsonManager {
public:
    // Takes the content it will return for any text.
    explicit OneContentJsonManager(std::shared_ptr<orvane::PlaceInformation> content) : content_(std::move(content)) {}
    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>&) override { return "one"; }
    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string&) override { return content_; }

private:
    std::shared_ptr<orvane::PlaceInformation> content_;
};

// A tapped notification, read by the notification side's parser, becomes a
// redirect record that the analytics manager stores and uploads at once.
TEST(TappedNotificationRoadTest, ATapIsStoredAsARedirectAndUploaded) {
    platform::sim::World world;
    const auto initializer = vaylo::VayloInitializer::shared();
    vaylo::VayloConfiguration configuration;
    configuration.applicationName = "Shop";
    configuration.uploadEndpoint = kEndpoint;
    configuration.uploadKey = "key";
    configuration.waitForOptins = false;
    initializer->prepare(configuration);
    // Each upload to the endpoint gets a 200 with an empty-object body after 0.5 of simulated
    // time.
    world.http().script(kEndpoint, SimHttpService::Reply::answer(200, std::string("{}"), 0.5));
    const auto manager = vaylo::VayloAnalyticsManager::create(initializer, initializer->analyticsInfo(),
                                                              std::make_shared<orvane::TimeProviderAbsolute>());
    // Settings in, with a high threshold: only the tap's own push uploads.
    manager->updateParameters(std::make_shared<vaylo::VayloAnalyticsParameters>(
        vaylo::VayloAnalyticsParameters::Network::ALL, 100, 200, 3600000, false, 200, std::nullopt, nullptr));
    // Letting queued work finish here puts the parameters in place before the tap.
    world.runUntilIdle();

    orvane::LocalNotificationParser parser(std::make_shared<OneContentJsonManager>(notification(details(fullParts()))));
    parser.registerReceiveNotificatonContentDelegate(
        std::make_shared<vaylo::LogGeneratorRedirectNotification>(manager));
    parser.didReceivePlaceNotification(
        nlohmann::json{{orvane::NotificationManager::KEY_PLACE_NOTIFICATION_JSON, "one"}});
    world.runUntilIdle();
    // Advancing 1.0 passes the scripted 0.5 reply delay, so the upload completes and the stored
    // record can be cleared.
    world.advance(1.0);

    const auto requests = world.http().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto body = nlohmann::json::parse(requests[0].body);
    // The upload's list holds only the tap's record.
    ASSERT_EQ(body.at("list").size(), 1u);
    const auto& data = body["list"][0]["data"];
    EXPECT_EQ(data["subtype"], "REDIRECT");
    EXPECT_EQ(data["redirect_type"], "NOTIFICATION");
    EXPECT_TRUE(data["from"].is_null());
    EXPECT_EQ(data["access_id"], "acc-1");
    // The application name comes from the configuration prepared above.
    EXPECT_EQ(data["application_name"], "Shop");
    // time_in_db must read as a number that is not negative.
    EXPECT_GE(data["time_in_db"].get<double>(), 0.0);
    // Uploaded: nothing is left in the queue.
    EXPECT_EQ(manager->dbLogManager()->countLogsToPush(), 0);
    EXPECT_TRUE(manager->dbLogManager()->getLogOrderedByDate(10).empty());

    // Both shared instances are reset so that later tests build fresh ones.
    vaylo::VayloAnalyticsManager::resetSharedForTesting();
    vaylo::VayloInitializer::resetSharedForTesting();
}

} // namespace

} // namespace ORVANE_UNITY_ID
