/*
 * Tests the filter that allows at most a maximum number of notifications per period, with the
 * period opened by its first notification. Deciding (createNewNotification) and recording
 * (onNotificationCreated) are separate calls, and notify() chains them the way a caller would. The
 * filter keeps count, maximum and period start per campaign in the capping row, so tests read the
 * row after each record. Restarts are simulated by loading a fresh filter on the same store.
 */
#include "CampaignFilterTestSupport.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignInLapseTime.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::ms;
using orvane::JsonValue;
using orvane::NotificationFilterCampaignInLapseTime;

constexpr const char* kMax = "maxNumberNotifications";
constexpr const char* kPeriod = "inLapseTime";
constexpr const char* kCount = "currentNumberOfNotification";
constexpr const char* kSince = "firstNotificationSince";

class CampaignInLapseTimeFilterTest : public actionstest::CampaignFilterTest {
protected:
    // Each call gives a fresh filter over the same store, which is how the restart case is
    // simulated.
    std::shared_ptr<NotificationFilterCampaignInLapseTime> loaded() {
        auto filter = std::make_shared<NotificationFilterCampaignInLapseTime>();
        filter->load(store);
        return filter;
    }

    // Records only an accepted notification, passing true as the outcome.
    static bool notify(NotificationFilterCampaignInLapseTime& filter,
                       const std::shared_ptr<orvane::PlaceNotification>& placeNotification) {
        const bool accepted = filter.createNewNotification(placeNotification);
        if (accepted) filter.onNotificationCreated(placeNotification, true);
        return accepted;
    }

    // Maximum `maximum` per hour.
    static std::shared_ptr<orvane::PlaceNotification> perHour(const std::string& id, JsonValue maximum) {
        return of(id, {{kMax, maximum}, {kPeriod, ms(3600000)}});
    }
};

TEST_F(CampaignInLapseTimeFilterTest, CampaignsSettingOnlyOneParameterOrWithoutStorePass) {
    NotificationFilterCampaignInLapseTime unloaded;
    EXPECT_EQ(unloaded.getName(), "inLapseTime");
    // Without a loaded store even a maximum of 0 passes.
    EXPECT_TRUE(unloaded.createNewNotification(perHour("c", ms(0))));

    auto filter = loaded();
    EXPECT_TRUE(filter->createNewNotification(actionstest::notification()));
    // A campaign that sets only the maximum or only the period is not capped.
    EXPECT_TRUE(filter->createNewNotification(of("c", {{kMax, ms(0)}})));
    EXPECT_TRUE(filter->createNewNotification(of("c", {{kPeriod, ms(1000)}})));
    // A record with false as the outcome stores nothing, as the next line checks.
    filter->onNotificationCreated(perHour("c", ms(2)), false);
    EXPECT_FALSE(row("c", "inLapseTime"));
    EXPECT_TRUE(filter->deleteCurrentNotification(perHour("c", ms(2))));
}

TEST_F(CampaignInLapseTimeFilterTest, TheMaximumHoldsWithinThePeriodAndThePeriodReopensAfterItsEnd) {
    auto filter = loaded();
    // The stored maximum is 2, so a fractional maximum is truncated toward zero.
    const auto two = perHour("c", JsonValue::number(2.9)); // acts as 2
    at(100);
    const double opened = now();
    EXPECT_TRUE(notify(*filter, two));
    auto first = row("c", "inLapseTime");
    ASSERT_TRUE(first);
    EXPECT_EQ(number(first->state, kCount), 1);
    EXPECT_EQ(number(first->state, kMax), 2);
    EXPECT_DOUBLE_EQ(number(first->state, kSince), opened);
    // The lapse filter leaves both of these columns empty.
    EXPECT_EQ(first->isOver, std::nullopt);
    EXPECT_EQ(first->nextAuthorizedActivation, std::nullopt);
    at(200);
    EXPECT_TRUE(notify(*filter, two));
    EXPECT_EQ(number(row("c", "inLapseTime")->state, kCount), 2);
    at(300);
    EXPECT_FALSE(filter->createNewNotification(two));
    // The period opened at 100 s and lasts 3600 s, so it ends at 3700 s and still refuses at that
    // instant. At 3701 s it reopens with the count back to 1 and its start at now.
    at(3700); // the period's exact end
    EXPECT_FALSE(filter->createNewNotification(two));
    at(3701);
    EXPECT_TRUE(notify(*filter, two));
    auto reopened = row("c", "inLapseTime");
    EXPECT_EQ(number(reopened->state, kCount), 1);
    EXPECT_DOUBLE_EQ(number(reopened->state, kSince), now());
}

TEST_F(CampaignInLapseTimeFilterTest, TheDecisionTracesItsValuesAndTheRecordTracesNothing) {
    auto filter = loaded();
    const auto five = perHour("c", ms(5));
    at(100); // the simulated world starts at 2026-01-01 00:00 GMT
    EXPECT_TRUE(notify(*filter, five));

    testsupport::ScopedLogCapture capture;
    at(200);
    EXPECT_TRUE(filter->createNewNotification(five));
    // Six debug lines come out in this order from the decision. onMaxPeriod is the 3600000 ms
    // setting in seconds (3600.0). Times print to the minute from the world's start: 100 + 3600 =
    // 3700 s shows as 01:01 and 200 s as 00:03.
    const std::vector<std::string> expected = {
        "previousMaxNumberOfNotifications: 5",
        "currentNumberOfNotifications: 1",
        "maxNumberOfNotifications: 5",
        "(firstNotificationSince + onMaxPeriod): 2026-01-01 01:01",
        "onMaxPeriod: 3600.0",
        "timeProvider.getTime(): 2026-01-01 00:03",
    };
    auto entries = capture->entries();
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].message(), expected[i]);
        EXPECT_EQ(entries[i].level, orvane::LogLevel::debug);
        EXPECT_EQ(entries[i].function, "createNewNotification(placeNotification:)");
        EXPECT_EQ(entries[i].file,
                  "actions/OrvaneActions/notification/filters/campaign/NotificationFilterCampaignInLapseTime");
    }

    // Cleared so that only the record's output is checked, and it must log nothing.
    capture.sink().clear();
    filter->onNotificationCreated(five, true);
    EXPECT_TRUE(capture->entries().empty());
    EXPECT_EQ(number(row("c", "inLapseTime")->state, kCount), 2);
}

TEST_F(CampaignInLapseTimeFilterTest, APeriodThatPassedBelowItsMaximumReopens) {
    auto filter = loaded();
    const auto three = perHour("c", ms(3));
    at(0);
    EXPECT_TRUE(notify(*filter, three));
    at(5000);
    // At 5000 s the period opened at 0 is long over with only 1 of 3 used. The decision resets the
    // count to 0 and the start to now in memory, as the getters show, before anything is recorded.
    EXPECT_TRUE(filter->createNewNotification(three));
    EXPECT_EQ(filter->getCurrentNumberOfNotifications(), 0);
    EXPECT_DOUBLE_EQ(filter->getFirstNotificationSince(), now());
    filter->onNotificationCreated(three, true);
    auto written = row("c", "inLapseTime");
    EXPECT_EQ(number(written->state, kCount), 1);
    EXPECT_DOUBLE_EQ(number(written->state, kSince), now());
    at(5100);
    EXPECT_TRUE(notify(*filter, three));
    EXPECT_TRUE(notify(*filter, three));
    EXPECT_FALSE(filter->createNewNotification(three));
}

TEST_F(CampaignInLapseTimeFilterTest, ZeroLoweredAndNonNumericMaximaAndPeriods) {
    auto filter = loaded();
    EXPECT_FALSE(filter->createNewNotification(perHour("zero", ms(0))));

    // Lowering the maximum restarts the count within the period.
    at(0);
    // Four notifications are accepted under a maximum of 5 at time 0.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(notify(*filter, perHour("low", ms(5))));
    at(10);
    // At count 4 a new maximum of 3 is still accepted because the count restarts, and the record
    // then writes 1.
    EXPECT_TRUE(notify(*filter, perHour("low", ms(3))));
    EXPECT_EQ(number(row("low", "inLapseTime")->state, kCount), 1);

    struct Odd {
        JsonValue value;
        bool periodIsZero; // 1e300 ms is a long period, but no 64-bit maximum
    };
    // As a maximum, each odd value acts as 0. As a period, text, NaN and infinity act as 0, while
    // 1e300 ms is a long period.
    const Odd odd[] = {
        {JsonValue::text("3"), true},
        {JsonValue::number(std::numeric_limits<double>::quiet_NaN()), true},
        {JsonValue::number(std::numeric_limits<double>::infinity()), true},
        {JsonValue::number(1e300), false},
    };
    for (const auto& c : odd) {
        // Rows are cleared so each odd value starts with no count.
        store->deleteAll();
        // As a maximum: 0, so the first notification is refused.
        EXPECT_FALSE(filter->createNewNotification(perHour("odd", c.value)));
        // As a period: 0, so the period ends as it opens and the next question is refused.
        const auto oddPeriod = of("odd", {{kMax, ms(5)}, {kPeriod, c.value}});
        EXPECT_TRUE(notify(*filter, oddPeriod));
        // A zero period ends as it opens and refuses the second question, while the 1e300 period
        // accepts it.
        EXPECT_NE(filter->createNewNotification(oddPeriod), c.periodIsZero);
    }
}

TEST_F(CampaignInLapseTimeFilterTest, EachCampaignRowHoldsItsOwnValuesAcrossInterleavingAndRestarts) {
    auto filter = loaded();
    const auto a = perHour("a", ms(1));
    const auto b = perHour("b", ms(10));
    at(0);
    EXPECT_TRUE(notify(*filter, b));
    at(50);
    EXPECT_TRUE(filter->createNewNotification(a));
    // After deciding a and then b, the next record for a must still write a's own values, not
    // those of the last decision.
    EXPECT_TRUE(filter->createNewNotification(b)); // decided last: b, count 1
    filter->onNotificationCreated(a, true);
    EXPECT_EQ(number(row("a", "inLapseTime")->state, kCount), 1);
    EXPECT_EQ(number(row("a", "inLapseTime")->state, kMax), 1);
    EXPECT_DOUBLE_EQ(number(row("a", "inLapseTime")->state, kSince), now());
    filter->onNotificationCreated(b, true);
    EXPECT_EQ(number(row("b", "inLapseTime")->state, kCount), 2);

    // A restart between decision and record.
    EXPECT_TRUE(filter->createNewNotification(b));
    // The decision was made by the old filter, and this fresh filter records from the stored row.
    // That gives count 3 and maximum 10, with the start still at time 0, which is now() - 50.
    auto restarted = loaded();
    restarted->onNotificationCreated(b, true);
    auto written = row("b", "inLapseTime");
    EXPECT_EQ(number(written->state, kCount), 3);
    EXPECT_EQ(number(written->state, kMax), 10);
    EXPECT_DOUBLE_EQ(number(written->state, kSince), now() - 50);

    // A campaign without the parameters is counted without a maximum.
    restarted->onNotificationCreated(of("p", {}), true);
    auto plain = row("p", "inLapseTime");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->state.count(kMax), 0u);
    EXPECT_EQ(number(plain->state, kCount), 1);
}

} // namespace

} // namespace ORVANE_UNITY_ID
