/*
 * Tests the count, group and time anti-spam notification filters against a simulated world clock,
 * a captured log and the in-memory standard key-value store. Each fixture owns a World whose
 * advance() moves the time the filters read. It also owns a log capture that the tests search, and
 * one notification shared across the tests. The tests drive the filters through
 * createNewNotification, onNotificationCreated, settings entries passed to updateParameters, and
 * foreground and background events. They also save and load through a DataHolderUserDefaults over
 * the standard store, then check both the filter fields and the stored keys.
 */
#include "FilterTestSupport.hpp"
#include "GlobalFilterTestSupport.hpp"

#include "OrvaneActions/notification/filters/AnyNotificationFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterChain.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterSpamMaxFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterSpamRegionFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterSpamTimeFilter.hpp"
#include "OrvaneCommon/DataHolderUserDefaults.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::inGroup;
using actionstest::settingsEntry;
using orvane::DataHolderUserDefaults;
using orvane::JsonValue;
using orvane::NotificationFilterParameters;
using orvane::NotificationFilterSpamMaxFilter;
using orvane::NotificationFilterSpamRegionFilter;
using orvane::NotificationFilterSpamTimeFilter;

// The file path that the count filter's log lines are expected to report.
constexpr const char* kMaxSource = "actions/OrvaneActions/notification/filters/NotificationFilterSpamMaxFilter";

// Each test gets a new fixture and therefore a new World, so its clock and its stores start over
// for every test.
class AntiSpamFilterTest : public testing::Test {
protected:
    // A holder over the standard store, as the global chain is given.
    std::shared_ptr<DataHolderUserDefaults> holder() { return std::make_shared<DataHolderUserDefaults>(); }
    // The store that every holder writes to; the tests read and seed keys through it directly.
    platform::MemoryKeyValueStore& store() { return *world.keyValueStores().standardStore(); }

    platform::sim::World world;
    // Holds the lines logged during the test; tests call sink().clear() before counting lines from
    // one step.
    testsupport::ScopedLogCapture log;
    // Used where the notification's group does not matter to the filter under test.
    std::shared_ptr<orvane::PlaceNotification> placeNotification = actionstest::notification();
};

// ---- count filter ----

using SpamMaxFilterTest = AntiSpamFilterTest;

// The window allows 3 per 3600 s and opens at t0. Creations at t0, t0+600 and t0+1200 fill it, and
// at t0+1800 a fourth is refused. Another 1801 s reaches t0+3601, past the end at t0+3600, so the
// next question resets the count to 0 and opens a window from the current time.
TEST_F(SpamMaxFilterTest, RefusesOnceTheWindowIsFullAndRestartsWhenItRunsOut) {
    NotificationFilterSpamMaxFilter filter(3, 3600);
    EXPECT_EQ(filter.getName(), "spamMaxFilter");
    EXPECT_EQ(filter.getNextTime(), world.now() + 3600);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(filter.createNewNotification(placeNotification)) << i;
        filter.onNotificationCreated(placeNotification, true);
        world.advance(600);
    }
    EXPECT_EQ(filter.getCountNotifications(), 3);
    EXPECT_FALSE(filter.createNewNotification(placeNotification));
    // Deleting stays allowed while creation is refused.
    EXPECT_TRUE(filter.deleteCurrentNotification(nullptr));

    world.advance(1801); // past the window's end
    EXPECT_TRUE(filter.createNewNotification(placeNotification));
    EXPECT_EQ(filter.getCountNotifications(), 0);
    EXPECT_EQ(filter.getNextTime(), world.now() + 3600);
    EXPECT_TRUE(log->contains("reset count notifications - nextTime: "));
}

// After 100 s the window from construction is still open, yet with a count of 0 a question
// restarts it from now. Once a notification has been counted, a later question leaves the end
// where it is.
TEST_F(SpamMaxFilterTest, AQuestionWithNothingCountedStartsANewWindowAndAnUncreatedOneCountsNothing) {
    NotificationFilterSpamMaxFilter filter(3, 3600);
    world.advance(100); // the window from construction has not ended
    EXPECT_TRUE(filter.createNewNotification(placeNotification));
    EXPECT_EQ(filter.getNextTime(), world.now() + 3600);

    // With created false the notification was not shown, so the count stays at 0.
    filter.onNotificationCreated(placeNotification, false);
    EXPECT_EQ(filter.getCountNotifications(), 0);
    filter.onNotificationCreated(placeNotification, true);
    EXPECT_EQ(filter.getCountNotifications(), 1);
    const double windowEnd = filter.getNextTime();
    world.advance(100);
    filter.createNewNotification(placeNotification);
    EXPECT_EQ(filter.getNextTime(), windowEnd); // something counted: the window runs on
}

// The lapse setting is in milliseconds, so -1000 becomes -1 s. With a limit of -1, five creations
// 7200 s apart are all counted, and none of the gaps resets the count.
TEST_F(SpamMaxFilterTest, MinusOneMeansNoLimitAndNoRestartUntilReset) {
    NotificationFilterSpamMaxFilter filter(3, 3600);
    filter.updateParameters(settingsEntry("spamMaxFilter", {{"maxNumberNotifications", JsonValue::integer(-1)},
                                                            {"inLapseTime", JsonValue::integer(-1000)}}));
    EXPECT_EQ(filter.getMaxNumberNotifications(), -1);
    EXPECT_EQ(filter.getInLapseTime(), -1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(filter.createNewNotification(placeNotification));
        filter.onNotificationCreated(placeNotification, true);
        world.advance(7200);
    }
    EXPECT_EQ(filter.getCountNotifications(), 5);

    // Five counted against a limit of 5 is refused; creation needs the count to be below the
    // limit, as with 3 of 3 in the first test.
    filter.setMaxNumberNotifications(5);
    EXPECT_FALSE(filter.createNewNotification(placeNotification)); // the window never restarts

    // reset restores the constructor's 3 and 3600, clears the count and opens a window from now.
    filter.reset();
    EXPECT_EQ(filter.getMaxNumberNotifications(), 3);
    EXPECT_EQ(filter.getInLapseTime(), 3600);
    EXPECT_EQ(filter.getCountNotifications(), 0);
    EXPECT_EQ(filter.getNextTime(), world.now() + 3600);
}

// One notification is counted, then the lapse becomes 7200000 ms, which is 7200 s. The window end
// moves by the change of 3600 s instead of restarting at now plus 7200, and the count of 1 is
// kept.
TEST_F(SpamMaxFilterTest, SettingsShiftTheWindowEndAndIgnoreValuesThatAreNotIntegers) {
    NotificationFilterSpamMaxFilter filter(3, 3600);
    filter.onNotificationCreated(placeNotification, true);
    const double windowEnd = filter.getNextTime();

    filter.updateParameters(settingsEntry("spamMaxFilter", {{"inLapseTime", JsonValue::integer(7200000)}}));
    EXPECT_EQ(filter.getInLapseTime(), 7200);
    EXPECT_EQ(filter.getNextTime(), windowEnd + 3600);
    EXPECT_EQ(filter.getCountNotifications(), 1);
    EXPECT_EQ(filter.getMaxNumberNotifications(), 3);
    // The line gives the old and the new lapse in seconds, written as doubles.
    const auto lines = log->matching(">>>>>> updateParams - previousLapstime: 3600.0 - inLapsTime: 7200.0");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].file, kMaxSource);
    EXPECT_EQ(lines[0].function, "updateParameters(parameters:)");

    // Values of other kinds leave the fields alone, the lines are still written.
    log.sink().clear();
    filter.updateParameters(settingsEntry("spamMaxFilter", {{"inLapseTime", JsonValue::real(60000.0)},
                                                            {"maxNumberNotifications", JsonValue::text("5")}}));
    filter.updateParameters(settingsEntry("spamMaxFilter", {{"maxNumberNotifications", JsonValue::real(2.0)}}));
    EXPECT_EQ(filter.getInLapseTime(), 7200);
    EXPECT_EQ(filter.getMaxNumberNotifications(), 3);
    EXPECT_EQ(filter.getNextTime(), windowEnd + 3600);
    // One such line for each of the two updates above, although neither changed a field.
    EXPECT_EQ(log->matching(">>>>>> updateParams - nextime after: ").size(), 2u);

    // Objects that are not an entry with parameters change nothing.
    filter.updateParameters(std::any(std::make_shared<NotificationFilterParameters>()));
    filter.updateParameters(std::any(std::string("spamMaxFilter")));
    // Still two: these calls log no "nextime after" line.
    EXPECT_EQ(log->matching(">>>>>> updateParams - nextime after: ").size(), 2u);

    // A limit of 1 with one notification already counted in the current window refuses at once.
    filter.updateParameters(settingsEntry("spamMaxFilter", {{"maxNumberNotifications", JsonValue::integer(1)}}));
    EXPECT_EQ(filter.getMaxNumberNotifications(), 1);
    EXPECT_FALSE(filter.createNewNotification(placeNotification));
}

TEST_F(SpamMaxFilterTest, SaveAndLoadKeepTheWindowAcrossRestartsAndAFreshInstallKeepsTheBuiltInLimits) {
    {
        NotificationFilterSpamMaxFilter fresh(3, 3600);
        fresh.load(holder()); // nothing stored yet
        EXPECT_EQ(fresh.getMaxNumberNotifications(), 3);
        EXPECT_EQ(fresh.getInLapseTime(), 3600);
        EXPECT_EQ(fresh.getNextTime(), world.now() + 3600);
        EXPECT_TRUE(fresh.createNewNotification(placeNotification));

        // Set to -1 before saving, so the restarted filter's -1 can only have come from the store
        // and not from its constructor's 3.
        fresh.setMaxNumberNotifications(-1);
        fresh.onNotificationCreated(placeNotification, true);
        fresh.onNotificationCreated(placeNotification, true);
        fresh.save(holder());
    }
    // The limit is stored as an integer, the lapse as a double in seconds, the window end as an
    // absolute time and the count as an integer.
    EXPECT_EQ(store().get("maxNumberNotifications"), platform::KeyValue(std::int64_t{-1}));
    EXPECT_EQ(store().get("inLapseTime"), platform::KeyValue(3600.0));
    EXPECT_EQ(store().get("com.tandrel.orvane.actions.spammax.nextTime"), platform::KeyValue(world.now() + 3600));
    EXPECT_EQ(store().get("com.tandrel.orvane.actions.spammax.coutNotif"), platform::KeyValue(std::int64_t{2}));

    world.advance(60);
    NotificationFilterSpamMaxFilter restarted(3, 3600);
    restarted.load(holder());
    EXPECT_EQ(restarted.getMaxNumberNotifications(), -1);
    EXPECT_EQ(restarted.getCountNotifications(), 2);
    // The restored end is the saved one, 60 s earlier plus 3600, so loading does not restart the
    // window at the new time.
    EXPECT_EQ(restarted.getNextTime(), world.now() - 60 + 3600);
    EXPECT_TRUE(log->contains(">>>>>> load: "));
    EXPECT_TRUE(log->contains(">>>>>> save: "));
}

// The settings give this filter a limit of 1 per 60000 ms. One created notification fills the
// window, so the chain refuses the next one and logs the name of the filter that blocked it. After
// 61 s the 60 s window has passed and creation is allowed again.
TEST_F(SpamMaxFilterTest, ActiveOnlyWhileTheSettingsNameItInTheGlobalChain) {
    auto filter = std::make_shared<NotificationFilterSpamMaxFilter>(3, 3600);
    orvane::NotificationFilterChain<DataHolderUserDefaults> chain;
    chain.registerNotificationFilter(filter);
    const auto settings = nlohmann::json::parse(
        R"([{"name": "spamMaxFilter", "parameters": {"maxNumberNotifications": 1, "inLapseTime": 60000}}])");
    std::vector<std::shared_ptr<NotificationFilterParameters>> list;
    for (const auto& object : settings) list.push_back(NotificationFilterParameters::fromJson(object));
    // The chain receives the whole parsed list inside a std::any.
    chain.updateParameters(std::any(list));

    EXPECT_TRUE(chain.createNewNotification(placeNotification));
    chain.onNotificationCreated(placeNotification, true);
    EXPECT_FALSE(chain.createNewNotification(placeNotification));
    EXPECT_TRUE(log->contains("Can't create notification b/c of : spamMaxFilter"));
    world.advance(61);
    EXPECT_TRUE(chain.createNewNotification(placeNotification));
}

// ---- group filter ----

using SpamRegionFilterTest = AntiSpamFilterTest;

// A first notification of group A is allowed and then recorded as the held group. After that, only
// group A is refused, and a background event does not release it.
TEST_F(SpamRegionFilterTest, RefusesASecondNotificationOfTheSameGroupUntilForeground) {
    NotificationFilterSpamRegionFilter filter;
    EXPECT_EQ(filter.getName(), "spamRegionFilter");
    EXPECT_TRUE(filter.createNewNotification(inGroup("A")));
    filter.onNotificationCreated(inGroup("A"), false); // whatever `created` says
    EXPECT_EQ(filter.getGroup(), "A");

    EXPECT_FALSE(filter.createNewNotification(inGroup("A")));
    EXPECT_TRUE(filter.createNewNotification(inGroup("B")));
    // A notification without a group passes, and the log shows the missing group as nil.
    EXPECT_TRUE(filter.createNewNotification(inGroup(std::nullopt)));
    EXPECT_TRUE(log->contains("current group: \"A\" - placeGroup: nil"));

    // Background leaves the group held; only foreground clears it.
    filter.onBackground();
    EXPECT_FALSE(filter.createNewNotification(inGroup("A")));
    filter.onForeground();
    EXPECT_TRUE(filter.createNewNotification(inGroup("A")));
}

// For each held group and notification, deletion returns exactly what creation returns. An allowed
// deletion forgets the held group, while a refused one keeps it.
TEST_F(SpamRegionFilterTest, DeletionIsAllowedExactlyWhenCreationIsAndForgetsTheGroup) {
    struct Case {
        const char* what;
        std::optional<std::string> held;
        std::shared_ptr<orvane::PlaceNotification> placeNotification;
        bool allowed;
    };
    // A null notification is refused while a group is held and allowed when none is.
    const std::vector<Case> cases{
        {"same group", "A", inGroup("A"), false},
        {"other group", "A", inGroup("B"), true},
        {"content without group", "A", inGroup(std::nullopt), true},
        {"nothing held", std::nullopt, inGroup("A"), true},
        {"no content, group held", "A", nullptr, false},
        {"no content, nothing held", std::nullopt, nullptr, true},
    };
    for (const auto& c : cases) {
        // The constructor takes the held group directly, so every case starts from its own state.
        NotificationFilterSpamRegionFilter filter(c.held);
        EXPECT_EQ(filter.createNewNotification(c.placeNotification), c.allowed) << c.what;
        EXPECT_EQ(filter.getGroup(), c.held) << c.what;
        EXPECT_EQ(filter.deleteCurrentNotification(c.placeNotification), c.allowed) << c.what;
        // A refused call leaves the held group unchanged.
        EXPECT_EQ(filter.getGroup(), c.allowed ? std::nullopt : c.held) << c.what;
    }
}

TEST_F(SpamRegionFilterTest, SaveWritesTheGroupAndRemovesItOnlyOnceTheFilterClearedIt) {
    NotificationFilterSpamRegionFilter filter;
    filter.save(holder()); // never held a group: nothing written
    EXPECT_FALSE(store().get("group").has_value());

    // Creation records group A, so this save writes it.
    filter.onNotificationCreated(inGroup("A"), true);
    filter.save(holder());
    EXPECT_EQ(store().get("group"), platform::KeyValue(std::string("A")));

    NotificationFilterSpamRegionFilter restarted;
    restarted.load(holder());
    EXPECT_EQ(restarted.getGroup(), "A");

    // A filter that holds no group of its own leaves the stored one alone.
    NotificationFilterSpamRegionFilter idle;
    idle.save(holder());
    EXPECT_EQ(store().get("group"), platform::KeyValue(std::string("A")));

    // Every way of forgetting a held group removes it at the next save.
    const std::vector<std::pair<const char*, void (*)(NotificationFilterSpamRegionFilter&)>> clears{
        {"foreground", [](NotificationFilterSpamRegionFilter& f) { f.onForeground(); }},
        {"reset", [](NotificationFilterSpamRegionFilter& f) { f.reset(); }},
        {"deletion", [](NotificationFilterSpamRegionFilter& f) { f.deleteCurrentNotification(inGroup("B")); }},
        {"created without group",
         [](NotificationFilterSpamRegionFilter& f) { f.onNotificationCreated(inGroup(std::nullopt), true); }},
    };
    for (const auto& [what, clear] : clears) {
        // Seed the store, load it, clear the group by one route, then save; after that the key
        // must be gone.
        store().set("group", std::string("A"));
        NotificationFilterSpamRegionFilter held;
        held.load(holder());
        clear(held);
        held.save(holder());
        EXPECT_FALSE(store().get("group").has_value()) << what;

        NotificationFilterSpamRegionFilter next;
        next.load(holder());
        EXPECT_EQ(next.getGroup(), std::nullopt) << what;
        // Once removed, a later save of the empty filter writes nothing again.
        store().set("group", std::string("C"));
        held.save(holder());
        EXPECT_EQ(store().get("group"), platform::KeyValue(std::string("C"))) << what;
    }
}

// Only a text value sets the group. An integer, an entry without a group and an object that is not
// an entry all leave it as it was.
TEST_F(SpamRegionFilterTest, SettingsSetTheGroupFromAText) {
    NotificationFilterSpamRegionFilter filter;
    filter.updateParameters(settingsEntry("spamRegionFilter", {{"group", JsonValue::integer(4)}}));
    EXPECT_EQ(filter.getGroup(), std::nullopt);
    filter.updateParameters(settingsEntry("spamRegionFilter", {{"group", JsonValue::text("A")}}));
    EXPECT_EQ(filter.getGroup(), "A");
    filter.updateParameters(settingsEntry("spamRegionFilter", {}));
    filter.updateParameters(std::any(3));
    EXPECT_EQ(filter.getGroup(), "A");
    // A group that came from settings blocks creation just like one recorded from a notification.
    EXPECT_FALSE(filter.createNewNotification(inGroup("A")));
}

// A setting of the wrong kind keeps the filter's value, with one warning that
// names the filter and the setting.
TEST_F(AntiSpamFilterTest, ASettingOfTheWrongKindKeepsTheValueWithOneWarning) {
    NotificationFilterSpamMaxFilter max(3, 3600);
    NotificationFilterSpamTimeFilter time(30, 60);
    NotificationFilterSpamRegionFilter region;
    // Holding a group lets the case tell a kept value apart from an empty one.
    region.setGroup("A");
    struct Case {
        orvane::NotificationFilter<DataHolderUserDefaults>* filter;
        const char* name;
        const char* setting;
        JsonValue value;
        const char* expected;
        std::function<std::string()> kept;
    };
    // Each lambda renders the fields that one setting controls, so any change shows up as a
    // different string. The lapse lambda includes the window end, because a lapse change moves it.
    const auto maximum = [&] { return std::to_string(max.getMaxNumberNotifications()); };
    const auto lapse = [&] { return std::to_string(max.getInLapseTime()) + " " + std::to_string(max.getNextTime()); };
    const auto spacing = [&] { return std::to_string(time.getMinTimeBetweenTwoNotifications()); };
    const auto background = [&] { return std::to_string(time.getMinTimeBeforeCreatingNotifWhenEntersInBg()); };
    const auto group = [&] { return region.getGroup().value_or("none"); };
    const char* whole = "a whole number";
    const char* milliseconds = "a whole number of milliseconds";
    // The wrong kinds are texts, reals, a boolean and, for the group, an integer. The expected
    // phrase differs for counts, for durations in milliseconds and for texts.
    const Case cases[] = {
        {&max, "spamMaxFilter", "maxNumberNotifications", JsonValue::text("3"), whole, maximum},
        {&max, "spamMaxFilter", "maxNumberNotifications", JsonValue::real(2.5), whole, maximum},
        {&max, "spamMaxFilter", "maxNumberNotifications", JsonValue::boolean(true), whole, maximum},
        {&max, "spamMaxFilter", "inLapseTime", JsonValue::text("60000"), milliseconds, lapse},
        {&time, "spamTimeFilter", "minTimeBetweenTwoNotifications", JsonValue::text("1000"), milliseconds, spacing},
        {&time, "spamTimeFilter", "minTimeBeforeCreatingNotificationWhenAppEntersInBackground", JsonValue::real(1000.5),
         milliseconds, background},
        {&region, "spamRegionFilter", "group", JsonValue::integer(4), "a text", group},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.setting);
        const std::string before = c.kept();
        // Cleared for each case, so only the warnings from this one update are counted.
        log.sink().clear();
        c.filter->updateParameters(settingsEntry(c.name, {{c.setting, c.value}}));
        EXPECT_EQ(c.kept(), before);
        std::vector<orvane::LogEntry> warnings;
        for (const auto& line : log->entries()) {
            if (line.level == orvane::LogLevel::warning) warnings.push_back(line);
        }
        ASSERT_EQ(warnings.size(), 1u);
        // The whole text is compared, so the filter name, the setting key and the expected kind
        // must all appear exactly as written.
        EXPECT_EQ(warnings[0].message(), std::string("Filter ") + c.name + ": the setting \"" + c.setting +
                                             "\" is not " + c.expected + "; the filter keeps its value");
        EXPECT_EQ(warnings[0].function, "updateParameters(parameters:)");
    }
}

// ---- time filter ----

using SpamTimeFilterTest = AntiSpamFilterTest;

// With a spacing of 60 s and creation at t: t+59 is blocked, t+60 is blocked because equal still
// blocks, and t+60.5 is allowed. Background at t+60.5 then blocks at t+90.5 and allows at t+91.
TEST_F(SpamTimeFilterTest, SpacingAndBackgroundWaitBlockStrictly) {
    NotificationFilterSpamTimeFilter filter(30, 60);
    EXPECT_EQ(filter.getName(), "spamTimeFilter");
    // reset zeroes both durations, as the end of the save test shows, so they are set again here.
    filter.reset();
    filter.setMinTimeBeforeCreatingNotifWhenEntersInBg(30);
    filter.setMinTimeBetweenTwoNotifications(60);
    EXPECT_TRUE(filter.createNewNotification(placeNotification));

    // With created false no spacing wait starts, so the next question passes at once.
    filter.onNotificationCreated(placeNotification, false);
    EXPECT_TRUE(filter.createNewNotification(placeNotification));
    filter.onNotificationCreated(placeNotification, true);
    world.advance(59);
    EXPECT_FALSE(filter.createNewNotification(placeNotification));
    world.advance(1); // next time equals now: still blocked
    EXPECT_FALSE(filter.createNewNotification(placeNotification));
    world.advance(0.5);
    EXPECT_TRUE(filter.createNewNotification(placeNotification));

    filter.onBackground();
    world.advance(30);
    EXPECT_FALSE(filter.createNewNotification(placeNotification));
    world.advance(0.5);
    EXPECT_TRUE(filter.createNewNotification(placeNotification));
    EXPECT_TRUE(filter.deleteCurrentNotification(nullptr));
    EXPECT_TRUE(log->contains("time remaining betwween two notification: "));
    EXPECT_TRUE(log->contains("time remaining after switch to bg: "));
}

// Durations arrive in milliseconds: 120000 becomes 120 s and 10000 becomes 10 s. Both waits began
// at now with the old 60 and 30, and each next time moves by the difference, giving now+120 and
// now+10.
TEST_F(SpamTimeFilterTest, SettingsInMillisecondsMoveTheNextTimesByTheChange) {
    NotificationFilterSpamTimeFilter filter(30, 60);
    filter.onNotificationCreated(placeNotification, true);
    filter.onBackground();
    const double now = world.now();

    filter.updateParameters(settingsEntry(
        "spamTimeFilter", {{"minTimeBetweenTwoNotifications", JsonValue::integer(120000)},
                           {"minTimeBeforeCreatingNotificationWhenAppEntersInBackground", JsonValue::integer(10000)}}));
    EXPECT_EQ(filter.getMinTimeBetweenTwoNotifications(), 120);
    EXPECT_EQ(filter.getTimeToCreateNextNotification(), now + 120);
    EXPECT_EQ(filter.getMinTimeBeforeCreatingNotifWhenEntersInBg(), 10);
    EXPECT_EQ(filter.getTimeToCreateNotificationAfterAppInBg(), now + 10);

    // A real 1000.5, the text "1" and a bare parameters object leave the durations and the next
    // times as they were.
    filter.updateParameters(settingsEntry(
        "spamTimeFilter", {{"minTimeBetweenTwoNotifications", JsonValue::real(1000.5)},
                           {"minTimeBeforeCreatingNotificationWhenAppEntersInBackground", JsonValue::text("1")}}));
    filter.updateParameters(std::any(std::make_shared<NotificationFilterParameters>()));
    EXPECT_EQ(filter.getMinTimeBetweenTwoNotifications(), 120);
    EXPECT_EQ(filter.getTimeToCreateNextNotification(), now + 120);
    EXPECT_EQ(filter.getMinTimeBeforeCreatingNotifWhenEntersInBg(), 10);
    EXPECT_EQ(filter.getTimeToCreateNotificationAfterAppInBg(), now + 10);
}

// Durations are stored as doubles under their setting names, and the two next times as absolute
// times under their own keys.
TEST_F(SpamTimeFilterTest, SaveAndLoadUseTheirKeysAndLoadKeepsWhatIsNotStored) {
    NotificationFilterSpamTimeFilter fresh(30, 60);
    fresh.load(holder()); // nothing stored: the durations stay
    EXPECT_EQ(fresh.getMinTimeBeforeCreatingNotifWhenEntersInBg(), 30);
    EXPECT_EQ(fresh.getMinTimeBetweenTwoNotifications(), 60);

    fresh.onNotificationCreated(placeNotification, true);
    fresh.onBackground();
    fresh.save(holder());
    const double now = world.now();
    EXPECT_EQ(store().get("minTimeBeforeCreatingNotificationWhenAppEntersInBackground"), platform::KeyValue(30.0));
    EXPECT_EQ(store().get("minTimeBetweenTwoNotifications"), platform::KeyValue(60.0));
    EXPECT_EQ(store().get("com.tandrel.orvane.actions.spamtime.timeToCreateNotificationAfterAppInBg"),
              platform::KeyValue(now + 30));
    EXPECT_EQ(store().get("com.tandrel.orvane.actions.spamtime..timeToCreateNextNotification"),
              platform::KeyValue(now + 60));

    // The constructor's 1 and 2 are replaced by the stored 30 and 60, and the restored spacing
    // wait still blocks creation.
    NotificationFilterSpamTimeFilter restarted(1, 2);
    restarted.load(holder());
    EXPECT_EQ(restarted.getMinTimeBeforeCreatingNotifWhenEntersInBg(), 30);
    EXPECT_EQ(restarted.getMinTimeBetweenTwoNotifications(), 60);
    EXPECT_EQ(restarted.getTimeToCreateNotificationAfterAppInBg(), now + 30);
    EXPECT_EQ(restarted.getTimeToCreateNextNotification(), now + 60);
    EXPECT_FALSE(restarted.createNewNotification(placeNotification));

    // reset brings durations and next times to 0 rather than back to the constructor values,
    // unlike the count filter's reset, so creation passes at once.
    restarted.reset();
    EXPECT_EQ(restarted.getMinTimeBetweenTwoNotifications(), 0);
    EXPECT_EQ(restarted.getMinTimeBeforeCreatingNotifWhenEntersInBg(), 0);
    EXPECT_EQ(restarted.getTimeToCreateNextNotification(), 0);
    EXPECT_EQ(restarted.getTimeToCreateNotificationAfterAppInBg(), 0);
    EXPECT_TRUE(restarted.createNewNotification(placeNotification));
}

} // namespace

} // namespace ORVANE_UNITY_ID
