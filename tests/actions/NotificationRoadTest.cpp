/*
 * Runs one notification end to end through a simulated world: background contents go through the
 * EnterGlobalNotificationManager facade into the notification centre, and a tap reaches the
 * LocalNotificationParser through the singleton dispatcher. The parser opens the deep link and
 * tells its receiver. A spamMaxFilter set to one notification then stops the second content, and
 * the host's filter delegate hears of it. A catalogue-backed JSON manager turns stored JSON back
 * into the very objects the test made.
 */
#include "FilterTestSupport.hpp"

#include "OrvaneActions/model/PlaceJsonManager.hpp"
#include "OrvaneActions/notification/EnterGlobalNotificationManager.hpp"
#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"
#include "OrvaneActions/utils/notification/NotificationDelegateDispatcher.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestCampaign;
using actionstest::TestInterval;
using actionstest::TestPlaceNotification;

// The host's JSON manager: a content is written as its uniq id and read back
// from the host's own catalogue.
class CatalogueJsonManager final : public orvane::PlaceJsonManager {
public:
    std::string placeInformationToJson(const std::shared_ptr<orvane::PlaceInformation>& content) override {
        // Only the uniq id is written. Reading looks it up in the catalogue, so the same shared
        // object comes back, deep link included.
        return nlohmann::json{{"uniqId", content->getUniqId()}}.dump();
    }
    std::shared_ptr<orvane::PlaceInformation> jsonToPlaceInformation(const std::string& text) override {
        // Parsing without exceptions yields a discarded value on bad text, which fails is_object.
        // Bad text, a missing or non-string id, or an unknown id all give nullptr.
        const auto json = nlohmann::json::parse(text, nullptr, false);
        if (!json.is_object() || !json.contains("uniqId") || !json["uniqId"].is_string()) return nullptr;
        const auto found = catalogue.find(json["uniqId"].get<std::string>());
        return found == catalogue.end() ? nullptr : found->second;
    }
    std::map<std::string, std::shared_ptr<orvane::PlaceInformation>> catalogue;
};

class Receiver final : public orvane::ReceiveNotificatonContentDelegate {
public:
    void didReceivePlaceNotification(const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        received.push_back(placeNotification->getUniqId());
    }
    std::vector<std::string> received;
};

class Refusals final : public orvane::NotificationFilterDelegate {
public:
    void notificationRefused(const std::string& filterName,
                             const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        // Records "filterName uniqId", e.g. "spamMaxFilter offer-2".
        refused.push_back(filterName + " " + placeNotification->getUniqId());
    }
    // Deletion refusals do not occur on this path, so they are ignored.
    void notificationDeletionRefused(const std::string&, const std::shared_ptr<orvane::PlaceNotification>&) override {}
    std::vector<std::string> refused;
};

// From background contents to a tapped notification whose link opens: the
// facade schedules it, the centre delivers it, the tap reaches the parser
// through the bridge, the parser opens the link and tells its receivers. The
// count filter, activated by the settings at one notification, refuses the
// next, told to the host's filter delegate.
TEST(NotificationRoadTest, FromBackgroundContentsToATappedLink) {
    platform::sim::World world;
    // The "shop" scheme must be openable for the deep link to open. The background state is needed
    // for proximityContentsInBackground to schedule a local notification.
    world.application().setOpenableSchemes({"shop"});
    world.application().setApplicationState(platform::ApplicationState::background);

    auto json = std::make_shared<CatalogueJsonManager>();
    auto campaign = std::make_shared<TestCampaign>(
        "spring", orvane::ValueMap{},
        std::vector<std::shared_ptr<orvane::Interval>>{std::make_shared<TestInterval>(0.0, 0.0)});
    auto first = std::make_shared<TestPlaceNotification>("shop-1", "offer-1", campaign);
    first->setDeepLink("shop://offers/1");
    auto second = std::make_shared<TestPlaceNotification>("shop-2", "offer-2", campaign);
    json->catalogue = {{"offer-1", first}, {"offer-2", second}};

    auto parser = std::make_shared<orvane::LocalNotificationParser>(json);
    auto receiver = std::make_shared<Receiver>();
    parser->registerReceiveNotificatonContentDelegate(receiver);
    auto holder = std::make_shared<orvane::DataHolderUserDefaults>(world.keyValueStores().suite("host"));
    auto facade = orvane::EnterGlobalNotificationManager::create(parser, holder,
                                                                 std::make_shared<orvane::NotificationImageTask>());
    facade->registerPlaceJsonManager(json);
    auto refusals = std::make_shared<Refusals>();
    facade->setEnterNotificationFilterDelegate(refusals);
    auto dispatcher = orvane::NotificationDelegateDispatcher::instance();
    // The dispatcher is a process-wide singleton that routes display calls to the facade and taps
    // to the parser. It is cleared at the end of the test.
    dispatcher->registerDisplayDelegate(facade);
    dispatcher->registerReceiverDelegate(parser);
    facade->updateParameters(std::make_shared<orvane::EnterGlobalNotificationManagerParameters>(
        true, false,
        std::make_shared<orvane::NotificationManagerParameters>(
            orvane::NotificationManagerParameters::FilterParametersList{
                std::make_shared<orvane::NotificationFilterParameters>(
                    "spamMaxFilter", orvane::ValueMap{{"maxNumberNotifications", orvane::JsonValue::integer(1)}})})));

    facade->proximityContentsInBackground({first});
    // Advancing the clock lets the scheduled request reach the centre and be delivered.
    world.advance(1.5);
    const auto delivered = world.notifications().delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].request.identifier, "offer-1");

    // tap answers false when no delivered notification has that identifier.
    ASSERT_TRUE(world.notifications().tap("offer-1"));
    world.runUntilIdle();
    EXPECT_EQ(world.application().openedURLs(), std::vector<std::string>{"shop://offers/1"});
    EXPECT_EQ(receiver->received, std::vector<std::string>{"offer-1"});

    facade->proximityContentsInBackground({first, second});
    world.advance(1.5);
    // No second request reaches the centre. The only refusal recorded is offer-2's, from
    // spamMaxFilter.
    EXPECT_EQ(world.notifications().addCount(), 1u);
    EXPECT_EQ(refusals->refused, std::vector<std::string>{"spamMaxFilter offer-2"});

    // Clears the singleton's delegates so no later test reaches this test's facade or parser.
    dispatcher->registerDisplayDelegate(nullptr);
    dispatcher->registerReceiverDelegate(nullptr);
}

} // namespace

} // namespace ORVANE_UNITY_ID
