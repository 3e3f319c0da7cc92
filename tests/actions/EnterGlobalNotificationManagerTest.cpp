/*
 * Tests EnterGlobalNotificationManager, a facade built from a local notification parser, a
 * user-defaults data holder and an image task. It owns a multi-notification manager with a global
 * filter chain and a campaign filter chain. Contents arrive through the foreground and background
 * proximity calls. Background lists pass through the filters and appear as delivered notifications
 * once the simulated world runs. Settings objects control the disabled switch, accumulation and
 * stock filters. The in-app action ids are kept in the holder, so a facade built again on it finds
 * them. Refusals reach the recording delegate as the filter name followed by the uniq id.
 */
#include "FilterTestSupport.hpp"
#include "PlaceJsonTestSupport.hpp"

#include "OrvaneActions/notification/EnterGlobalNotificationManager.hpp"
#include "OrvaneActions/notification/builder/NotificationImageTask.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"
#include "OrvaneActions/utils/notification/LocalNotificationParser.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestCampaign;
using actionstest::TestInterval;
using actionstest::TestPlaceJsonManager;
using actionstest::TestPlaceNotification;
using orvane::EnterGlobalNotificationManager;
using orvane::EnterGlobalNotificationManagerParameters;
using orvane::PlaceContentPtr;

// A content of the provider that is no place notification.
class PlainContent final : public orvane::PlaceContent {
public:
    PlainContent(std::string placeId, std::string uniqId) : placeId_(std::move(placeId)), uniqId_(std::move(uniqId)) {}
    std::string getPlaceId() const override { return placeId_; }
    std::string getUniqId() const override { return uniqId_; }
    // The copy keeps both ids.
    std::shared_ptr<orvane::PlaceContent> duplicate() const override { return std::make_shared<PlainContent>(*this); }

private:
    std::string placeId_;
    std::string uniqId_;
};

// Records each refusal as "filter uniq-id" and ignores deletion refusals.
class RecordingFilterDelegate final : public orvane::NotificationFilterDelegate {
public:
    void notificationRefused(const std::string& filterName,
                             const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        refusals.push_back(filterName + " " + placeNotification->getUniqId());
    }
    void notificationDeletionRefused(const std::string&, const std::shared_ptr<orvane::PlaceNotification>&) override {}
    std::vector<std::string> refusals;
};

// A notification of a campaign whose interval covers every time.
std::shared_ptr<TestPlaceNotification> notification(const std::string& uniqId, const std::string& placeId) {
    auto campaign = std::make_shared<TestCampaign>(
        "campaign-" + uniqId, orvane::ValueMap{},
        std::vector<std::shared_ptr<orvane::Interval>>{std::make_shared<TestInterval>(0.0, 0.0)});
    return std::make_shared<TestPlaceNotification>(placeId, uniqId, campaign);
}

// active switches notifications on, and accumulate sets accumulation; the filter parameter list is
// left empty (nullopt).
std::shared_ptr<EnterGlobalNotificationManagerParameters> settings(bool active, bool accumulate = false) {
    return std::make_shared<EnterGlobalNotificationManagerParameters>(
        active, accumulate, std::make_shared<orvane::NotificationManagerParameters>(std::nullopt));
}

// Reads each filter's description, which the tests compare with filter names.
std::vector<std::string> names(const std::vector<orvane::NotificationManager::GlobalFilter>& filters) {
    std::vector<std::string> found;
    for (const auto& filter : filters) found.push_back(filter.description());
    return found;
}

class EnterGlobalNotificationManagerTest : public ::testing::Test {
protected:
    // Builds and wires a facade over the fixture's holder and JSON manager; calling it again
    // models a restart over the same stored state.
    std::shared_ptr<EnterGlobalNotificationManager> makeFacade() {
        auto made = EnterGlobalNotificationManager::create(std::make_shared<orvane::LocalNotificationParser>(json),
                                                           holder, std::make_shared<orvane::NotificationImageTask>());
        made->registerPlaceJsonManager(json);
        made->setEnterNotificationFilterDelegate(filterDelegate);
        return made;
    }

    platform::sim::World world;
    std::shared_ptr<TestPlaceJsonManager> json = std::make_shared<TestPlaceJsonManager>();
    std::shared_ptr<orvane::DataHolderUserDefaults> holder =
        std::make_shared<orvane::DataHolderUserDefaults>(world.keyValueStores().suite("host"));
    std::shared_ptr<RecordingFilterDelegate> filterDelegate = std::make_shared<RecordingFilterDelegate>();
    // Declared last, because members are initialised in declaration order and makeFacade() uses
    // json, holder and filterDelegate.
    std::shared_ptr<EnterGlobalNotificationManager> facade = makeFacade();
};

TEST_F(EnterGlobalNotificationManagerTest, ItWiresTheDefaultAndStockFiltersOfBothChains) {
    auto& global = facade->getMultiNotificationManager()->getNotificationFilterChain();
    // The global chain's active filters are the switch and recurrence, while spamMaxFilter and
    // spamRegionFilter wait in stock until settings name them.
    EXPECT_EQ(names(global.getActiveList()),
              (std::vector<std::string>{"disableNotification", "recurenceNotificationFilter"}));
    std::vector<std::string> stock;
    for (const auto& [name, filter] : global.getFiltersStock()) stock.push_back(name);
    EXPECT_EQ(stock, (std::vector<std::string>{"spamMaxFilter", "spamRegionFilter"}));

    // The campaign chain runs the cool-down timer first, then the campaign cap, which starts at
    // the largest int64 maximum.
    const auto& campaign = facade->getMultiNotificationManager()->getNotificationFilterChainCampaign();
    ASSERT_EQ(campaign.getActiveList().size(), 2u);
    EXPECT_EQ(campaign.getActiveList()[0].description(), "coolDownTimer");
    EXPECT_EQ(campaign.getActiveList()[1].description(), "campaignSpamMax");
    const auto cap =
        std::dynamic_pointer_cast<orvane::NotificationFilterCampaignSpamMax>(campaign.getActiveList()[1].getBase());
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->getMaxNumberOfNotification(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(facade->getNotificationManagers().size(), 1u);
}

// Nothing is notified until settings switch notifications on; they can be
// switched off again; reset() turns the switch off whatever the settings said.
TEST_F(EnterGlobalNotificationManagerTest, TheDisabledSwitchFollowsTheSettingsAndReset) {
    // Before any settings the switch refuses, and the delegate records that refusal.
    facade->proximityContentsInBackground({notification("n1", "p1")});
    world.runUntilIdle();
    EXPECT_EQ(world.notifications().addCount(), 0u);
    EXPECT_EQ(filterDelegate->refusals, std::vector<std::string>{"disableNotification n1"});

    // Settings with active and accumulation on let the next notification through and turn
    // accumulation on in the manager.
    facade->updateParameters(settings(true, true));
    EXPECT_TRUE(facade->getMultiNotificationManager()->getAccumulateNotifs());
    facade->proximityContentsInBackground({notification("n2", "p2")});
    world.runUntilIdle();
    EXPECT_EQ(world.notifications().addCount(), 1u);

    // Settings with active off refuse again, so the delivery count stays at one.
    facade->updateParameters(settings(false));
    facade->proximityContentsInBackground({notification("n3", "p3")});
    world.runUntilIdle();
    EXPECT_EQ(world.notifications().addCount(), 1u);

    // After those settings, reset() lets n4 through, bringing deliveries to two.
    facade->reset();
    facade->proximityContentsInBackground({notification("n4", "p4")});
    world.runUntilIdle();
    EXPECT_EQ(world.notifications().addCount(), 2u);
}

TEST_F(EnterGlobalNotificationManagerTest, FilterSettingsActivateTheStockFilters) {
    // A spamMaxFilter entry with a maximum of 1 activates that stock filter, so the second
    // notification is refused by it.
    auto parameters = std::make_shared<EnterGlobalNotificationManagerParameters>(
        true, false,
        std::make_shared<orvane::NotificationManagerParameters>(
            orvane::NotificationManagerParameters::FilterParametersList{
                std::make_shared<orvane::NotificationFilterParameters>(
                    "spamMaxFilter", orvane::ValueMap{{"maxNumberNotifications", orvane::JsonValue::integer(1)}})}));
    facade->updateParameters(parameters);
    facade->proximityContentsInBackground({notification("a", "p1")});
    world.runUntilIdle();
    facade->proximityContentsInBackground({notification("b", "p2")});
    world.runUntilIdle();
    EXPECT_EQ(world.notifications().addCount(), 1u);
    EXPECT_EQ(filterDelegate->refusals, std::vector<std::string>{"spamMaxFilter b"});
}

// Foreground lists replace the in-app ids; background lists keep those whose
// place is still there (every content counts, place notification or not, while
// only place notifications are treated); the ids survive a restart.
TEST_F(EnterGlobalNotificationManagerTest, InAppActionIdsAcrossListsAndARestart) {
    // Nothing is stored under keyActionIds before the first list.
    EXPECT_FALSE(holder->contains(EnterGlobalNotificationManager::keyActionIds));
    facade->proximityContentsInForeground({std::make_shared<PlainContent>("p1", "a"), notification("b", "p2"),
                                           std::make_shared<PlainContent>("p3", "c")});
    // The ids are the contents' place ids, in list order, whatever kind each content is.
    EXPECT_EQ(facade->getInAppActionIds(), (std::vector<std::string>{"p1", "p2", "p3"}));

    testsupport::ScopedLogCapture log;
    facade->updateParameters(settings(true));
    // p2 is missing from this list and is dropped, while the plain content keeps p3. The plain
    // content is logged as not a place notification, and only d is delivered.
    facade->proximityContentsInBackground({std::make_shared<PlainContent>("p3", "c"), notification("d", "p1")});
    world.runUntilIdle();
    EXPECT_EQ(facade->getInAppActionIds(), (std::vector<std::string>{"p1", "p3"}));
    EXPECT_TRUE(log->contains("not a place notification"));
    EXPECT_EQ(world.notifications().addCount(), 1u);

    // The new facade reads the stored ids {p1, p3}, and the list holding only p1 narrows them to
    // p1.
    auto restarted = makeFacade();
    restarted->proximityContentsInBackground({notification("d", "p1")});
    EXPECT_EQ(restarted->getInAppActionIds(), std::vector<std::string>{"p1"});
    // An empty foreground list empties the ids.
    restarted->proximityContentsInForeground({});
    EXPECT_TRUE(restarted->getInAppActionIds().empty());

    // reset() leaves the ids and the loaded state alone.
    restarted->proximityContentsInForeground({notification("e", "p9")});
    restarted->reset();
    EXPECT_EQ(restarted->getInAppActionIds(), std::vector<std::string>{"p9"});
    EXPECT_TRUE(restarted->getIsLoaded());
}

// A displayed notification's user info finalises the place notification it
// carries; anything else is ignored.
TEST_F(EnterGlobalNotificationManagerTest, DisplayReportsFinaliseThePlaceNotificationTheyCarry) {
    auto shown = notification("shown", "p1");
    shown->setDeliveredDate(world.now());
    const auto key = orvane::NotificationManager::KEY_PLACE_NOTIFICATION_JSON;
    // No user info, an object without the key, a non-string value and unparsable text are all
    // ignored, so the displayed count stays at 0.
    const std::optional<nlohmann::json> ignored[] = {std::nullopt, nlohmann::json::object(), nlohmann::json{{key, 12}},
                                                     nlohmann::json{{key, "not json"}}};
    for (const auto& userInfo : ignored) facade->notifyDisplayToNotificationManager(userInfo);
    EXPECT_EQ(facade->getMultiNotificationManager()->notificationDisplayedCount(), 0);

    // The key holds the notification as serialised by the JSON manager, and the manager then
    // reports it as the last displayed content.
    facade->notifyDisplayToNotificationManager(nlohmann::json{{key, json->placeInformationToJson(shown)}});
    const auto displayed = facade->getMultiNotificationManager()->getLastDisplayedContent();
    ASSERT_EQ(displayed.size(), 1u);
    EXPECT_EQ(displayed[0]->getUniqId(), "shown");
}

TEST_F(EnterGlobalNotificationManagerTest, StateRelaysAndAccessibilityReachTheManager) {
    // Moving to the foreground also loads the manager.
    facade->onAppInForeground();
    EXPECT_TRUE(facade->getIsInForeground());
    EXPECT_TRUE(facade->getMultiNotificationManager()->getIsLoaded());
    facade->onAppInBackground();
    EXPECT_FALSE(facade->getIsInForeground());

    // The demo switch is stored under the reader's key in the kDataStoreSuite suite and flips
    // there with each call.
    facade->enableDemoAccessibility();
    EXPECT_TRUE(facade->isDemoAccessibilityEnable());
    const auto reader = world.keyValueStores().suite(EnterGlobalNotificationManager::kDataStoreSuite);
    EXPECT_EQ(reader->get(orvane::ContentReader::keyIsAccessibilityEnabled), platform::KeyValue(true));
    facade->disableDemoAccessibility();
    EXPECT_FALSE(facade->isDemoAccessibilityEnable());
    EXPECT_EQ(reader->get(orvane::ContentReader::keyIsAccessibilityEnabled), platform::KeyValue(false));
}

} // namespace

} // namespace ORVANE_UNITY_ID
