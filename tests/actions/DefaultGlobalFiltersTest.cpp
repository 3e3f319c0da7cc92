/*
 * Tests two default global filters. The disabled switch refuses every creation while true, takes
 * its value from "disableNotification" settings entries, and is set to false by reset(). The
 * recurrence filter allows a notification only when one of its campaign's intervals covers the
 * current time in milliseconds, and it writes one debug line per decision in exact wording. The
 * disabled filter is also run through a NotificationFilterChain, which covers the chain's refusal
 * log and its answers to deletions.
 */
#include "FilterTestSupport.hpp"
#include "GlobalFilterTestSupport.hpp"

#include "OrvaneActions/notification/filters/AnyNotificationFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterChain.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterDisabled.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterRecurrence.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestInterval;
using orvane::DataHolderUserDefaults;
using orvane::JsonValue;
using orvane::NotificationFilterDisabled;
using orvane::NotificationFilterParameters;
using orvane::NotificationFilterRecurrence;

constexpr const char* kRecurrenceSource = "actions/OrvaneActions/notification/filters/NotificationFilterRecurrence";

// Wraps the intervals in a campaign of one notification, with place "place" and uniq id "uniq-1".
std::shared_ptr<orvane::PlaceNotification> withIntervals(std::vector<std::shared_ptr<orvane::Interval>> intervals) {
    return std::make_shared<actionstest::TestPlaceNotification>(
        "place", "uniq-1",
        std::make_shared<actionstest::TestCampaign>("campaign", orvane::ValueMap{}, std::move(intervals)));
}

// Start and end are in milliseconds.
std::shared_ptr<orvane::Interval> interval(double start, double end) {
    return std::make_shared<TestInterval>(start, end);
}

TEST(NotificationFilterDisabledTest, SwitchRefusesCreationsOnlyWhileDisabledAndResetTurnsItOff) {
    platform::sim::World world;
    testsupport::ScopedLogCapture log;
    auto filter = std::make_shared<NotificationFilterDisabled>();
    orvane::NotificationFilterChain<DataHolderUserDefaults> chain;
    // The chain shares the same filter object, so setting the switch through the local pointer
    // changes the chain's answers.
    chain.registerDefaultFilter(orvane::AnyNotificationFilter<DataHolderUserDefaults>(filter));
    const auto placeNotification = actionstest::notification();

    EXPECT_EQ(filter->getName(), "disableNotification");
    EXPECT_EQ(filter->getIsDisabled(), std::nullopt);
    EXPECT_TRUE(filter->createNewNotification(placeNotification)); // unset allows

    filter->setIsDisabled(true);
    // The chain refuses and logs the filter's name, but it still allows deletions, even of a null
    // notification.
    EXPECT_FALSE(chain.createNewNotification(placeNotification));
    EXPECT_TRUE(log->contains("Can't create notification b/c of : disableNotification"));
    EXPECT_TRUE(chain.deleteCurrentNotification(placeNotification));
    EXPECT_TRUE(chain.deleteCurrentNotification(nullptr));

    filter->setIsDisabled(false);
    EXPECT_TRUE(chain.createNewNotification(placeNotification));

    // Settings that disable notifications, then reset(): allowed again.
    filter->updateParameters(
        actionstest::settingsEntry("disableNotification", {{"isDisabled", JsonValue::boolean(true)}}));
    // Settings with isDisabled true set the switch. reset() then sets it to false rather than
    // unsetting it, and false allows creation.
    EXPECT_EQ(filter->getIsDisabled(), true);
    filter->reset();
    EXPECT_EQ(filter->getIsDisabled(), false);
    EXPECT_TRUE(filter->createNewNotification(placeNotification));
}

TEST(NotificationFilterDisabledTest, SettingsSetTheSwitchFromABooleanAndUnsetItOtherwise) {
    auto filter = std::make_shared<NotificationFilterDisabled>();
    struct Case {
        const char* parameters;
        std::optional<bool> expected;
    };
    // A number, a string and a missing member all leave the switch unset.
    const std::vector<Case> cases{
        {R"({"isDisabled": false})", false},
        {R"({"isDisabled": true})", true},
        {R"({"isDisabled": null})", true}, // a null member is read as true
        {R"({"isDisabled": 1})", std::nullopt},
        {R"({"isDisabled": "true"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case starts from the opposite of its expectation (true when unset is expected), so
        // every case must change the switch.
        filter->setIsDisabled(!c.expected.value_or(false));
        auto entry = NotificationFilterParameters::fromJson(
            nlohmann::json{{"name", "disableNotification"}, {"parameters", nlohmann::json::parse(c.parameters)}});
        ASSERT_NE(entry, nullptr) << c.parameters;
        filter->updateParameters(std::any(entry));
        EXPECT_EQ(filter->getIsDisabled(), c.expected) << c.parameters;
    }

    // An entry that has no parameters at all also unsets the switch.
    auto withoutParameters = std::make_shared<NotificationFilterParameters>();
    filter->setIsDisabled(true);
    filter->updateParameters(std::any(withoutParameters));
    EXPECT_EQ(filter->getIsDisabled(), std::nullopt);

    // Objects of another kind change nothing.
    filter->setIsDisabled(true);
    filter->updateParameters(std::any(std::vector<std::shared_ptr<NotificationFilterParameters>>{withoutParameters}));
    filter->updateParameters(std::any(42));
    filter->updateParameters(std::any(std::shared_ptr<NotificationFilterParameters>()));
    filter->updateParameters(std::any());
    EXPECT_EQ(filter->getIsDisabled(), true);
}

class NotificationFilterRecurrenceTest : public testing::Test {
protected:
    // Converts the simulated clock's seconds into the milliseconds that intervals use.
    double nowMs() const { return world.now() * 1000; }

    platform::sim::World world;
    testsupport::ScopedLogCapture log;
    NotificationFilterRecurrence filter;
};

TEST_F(NotificationFilterRecurrenceTest, IntervalsMatchWithInclusiveBoundsOrAnEndOfZero) {
    const double now = nowMs();
    struct Case {
        const char* what;
        double start;
        double end;
        bool allowed;
    };
    // Both bounds are inclusive, and an end of 0 matches even when the start is far in the future.
    // An interval written in seconds ends before now in milliseconds, so it is refused.
    const std::vector<Case> cases{
        {"covers now", now - 1000, now + 1000, true},
        {"starts now", now, now + 1000, true},
        {"ends now", now - 1000, now, true},
        {"end 0, start in the future", now + 1e9, 0, true},
        {"ended a millisecond ago", now - 1000, now - 1, false},
        {"starts in a millisecond", now + 1, now + 1000, false},
        {"given in seconds", world.now() - 10, world.now() + 10, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.createNewNotification(withIntervals({interval(c.start, c.end)})), c.allowed) << c.what;
    }
}

TEST_F(NotificationFilterRecurrenceTest, FirstMatchingIntervalIsTraced) {
    const double now = nowMs();
    const auto second = interval(now - 5, now + 5);
    // The first interval has not started, so the trace names the second one, the first that
    // matches.
    EXPECT_TRUE(filter.createNewNotification(withIntervals({interval(now + 10, now + 20), second})));
    const auto lines = log->matching("Can create notification b/c of : recurenceNotificationFilter");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::debug);
    EXPECT_EQ(lines[0].file, kRecurrenceSource);
    EXPECT_EQ(lines[0].function, "createNewNotification(placeNotification:)");
    // Numbers in the line are printed by NumberUtils::doubleText, so the expected text is built
    // the same way.
    const std::string expected = "Can create notification b/c of : recurenceNotificationFilter, for the following "
                                 "place: uniq-1 good interval:[start: " +
                                 orvane::NumberUtils::doubleText(now - 5) +
                                 " - end: " + orvane::NumberUtils::doubleText(now + 5) +
                                 "] for now : " + orvane::NumberUtils::doubleText(now);
    EXPECT_EQ(lines[0].message(), expected);

    // The clock is read at each question.
    world.advance(6);
    // Six seconds later, now has moved 6000 ms, past the end at now + 5, so the same interval
    // refuses.
    EXPECT_FALSE(filter.createNewNotification(withIntervals({second})));
}

// Each refusal writes one debug line with the notification and, when it has
// a campaign, the intervals and now, in these exact words (log readers match them).
TEST_F(NotificationFilterRecurrenceTest, EachRefusalIsTracedWithItsExactLine) {
    const double now = nowMs();
    const std::string prefix =
        "Can't create notification b/c of : recurenceNotificationFilter, for the following place: ";
    const std::string nowText = " for now : " + orvane::NumberUtils::doubleText(now);
    struct Case {
        const char* what;
        std::shared_ptr<orvane::PlaceNotification> placeNotification;
        std::string line;
    };
    // A notification without a campaign gets "because no interval" after its id and no time. An
    // empty interval list prints "[]", and each bad interval is listed with its start and end.
    const std::vector<Case> cases{
        {"no campaign", actionstest::notification("uniq-2"), prefix + "uniq-2  because no interval"},
        {"a campaign without intervals", withIntervals({}), prefix + "uniq-1 bad intervals:[]" + nowText},
        {"an interval that has not started", withIntervals({interval(now + 1, now + 2)}),
         prefix + "uniq-1 bad intervals:[[start: " + orvane::NumberUtils::doubleText(now + 1) +
             " - end: " + orvane::NumberUtils::doubleText(now + 2) + "]]" + nowText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears earlier captured lines, so each case sees only its own.
        log.sink().clear();
        EXPECT_FALSE(filter.createNewNotification(c.placeNotification));
        const auto lines = log->matching(prefix);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::debug);
        EXPECT_EQ(lines[0].message(), c.line);
    }
    // Deletions are allowed even for a null notification.
    EXPECT_TRUE(filter.deleteCurrentNotification(nullptr));
    EXPECT_EQ(filter.getName(), "recurenceNotificationFilter");
}

} // namespace

} // namespace ORVANE_UNITY_ID
