/*
 * Tests the campaign cooldown filter, which keeps one "coolDownTimer" row per campaign holding the
 * interval from the campaign's minTimeBetweenTwoNotifications entry and the next authorized
 * creation time. The entry is given in milliseconds and stored in seconds. createNewNotification
 * answers true only once the clock has reached the stored next time. onNotificationCreated with a
 * true flag writes the row with next time = now + interval. The fixture supplies the store, the
 * clock control at(), now(), the notification builder of(), and row() and number() to read what
 * was written. A filter reads and writes rows only after load; loaded() gives a fresh filter over
 * the same rows, which acts like a restart.
 */
#include "CampaignFilterTestSupport.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::ms;
using orvane::JsonValue;
using orvane::NotificationFilterCampaignCooldownTimer;

// A value of 60000 here is stored as 60.0 seconds.
constexpr const char* kInterval = "minTimeBetweenTwoNotifications";

class CampaignCooldownFilterTest : public actionstest::CampaignFilterTest {
protected:
    std::shared_ptr<NotificationFilterCampaignCooldownTimer> loaded() {
        auto filter = std::make_shared<NotificationFilterCampaignCooldownTimer>();
        filter->load(store);
        return filter;
    }
};

// An unloaded filter has no store, so it accepts every notification and writes no row, even when
// the creation is recorded.
TEST_F(CampaignCooldownFilterTest, WithoutCampaignEntryOrStoreEveryNotificationPasses) {
    NotificationFilterCampaignCooldownTimer unloaded;
    EXPECT_EQ(unloaded.getName(), "coolDownTimer");
    EXPECT_TRUE(unloaded.createNewNotification(of("c", {{kInterval, ms(60000)}})));
    unloaded.onNotificationCreated(of("c", {{kInterval, ms(60000)}}), true);
    EXPECT_FALSE(row("c", "coolDownTimer"));

    auto filter = loaded();
    // A notification without a campaign passes, and so does a campaign without the interval entry.
    EXPECT_TRUE(filter->createNewNotification(actionstest::notification()));
    EXPECT_TRUE(filter->createNewNotification(of("c", {})));
    filter->onNotificationCreated(actionstest::notification(), true);
    // A false flag means the notification was not created, so nothing is recorded.
    filter->onNotificationCreated(of("c", {{kInterval, ms(60000)}}), false);
    EXPECT_FALSE(row("c", "coolDownTimer"));
    // Deletion is never held back by the cooldown.
    EXPECT_TRUE(filter->deleteCurrentNotification(of("c", {{kInterval, ms(60000)}})));
}

// The row is written at the moment of at(10), so the next time is 60 s later. At at(40), 30 s in,
// the notification is refused; at at(70) the clock equals the next time and it passes, so the end
// of the interval is inclusive.
TEST_F(CampaignCooldownFilterTest, FirstNotificationThenTheIntervalHoldsUpToItsExactEnd) {
    auto filter = loaded();
    const auto sixty = of("c", {{kInterval, ms(60000)}});
    at(10);
    testsupport::ScopedLogCapture capture;
    EXPECT_TRUE(filter->createNewNotification(sixty));
    filter->onNotificationCreated(sixty, true);
    const double created = now();
    auto written = row("c", "coolDownTimer");
    ASSERT_TRUE(written);
    EXPECT_DOUBLE_EQ(number(written->state, kInterval), 60.0);
    EXPECT_DOUBLE_EQ(number(written->state, "nextAuthorizedCreationTime"), created + 60);
    // is_over is written as 1.0 and next_authorized_activation equals the next authorized creation
    // time.
    EXPECT_EQ(written->isOver, 1.0);
    EXPECT_EQ(written->nextAuthorizedActivation, created + 60);
    // The stored state text is JSON indented by two spaces, so a newline followed by two spaces
    // and a quote must appear.
    EXPECT_NE(written->text.find("\n  \""), std::string::npos) << written->text;

    at(40);
    EXPECT_FALSE(filter->createNewNotification(sixty));
    // The refusal is logged once, under the function and file names that the log capture reports.
    const auto refused = capture->matching("Can't  create notification b/c of : ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].function, "createNewNotification(placeNotification:)");
    EXPECT_EQ(refused[0].file,
              "actions/OrvaneActions/notification/filters/campaign/NotificationFilterCampaignCooldownTimer");
    at(70);
    EXPECT_TRUE(filter->createNewNotification(sixty));
    // Two acceptances are logged, one at 10 and one at 70.
    EXPECT_EQ(capture->matching("Can create notification b/c of : ").size(), 2u);
}

// A 60 s interval recorded at time 0 gives a next time of 60. A different interval in the next
// request replaces the stored one: next = 60 - 60 + new. For example, 120 s gives a next time of
// 120, so 90 is refused and 121 passes; 30 s gives a next time of 30, so 40 passes and 29 is
// refused.
TEST_F(CampaignCooldownFilterTest, AChangedIntervalMovesTheNextAllowedTime) {
    struct Case {
        std::int64_t newInterval;
        double askedAfter;
        bool accepted;
    };
    const Case cases[] = {
        {120000, 90, false},
        {120000, 121, true},
        {30000, 40, true},
        {30000, 29, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newInterval);
        SCOPED_TRACE(c.askedAfter);
        // Each case starts from an empty store and a freshly loaded filter.
        store->deleteAll();
        auto filter = loaded();
        at(0);
        filter->onNotificationCreated(of("c", {{kInterval, ms(60000)}}), true);
        at(c.askedAfter);
        EXPECT_EQ(filter->createNewNotification(of("c", {{kInterval, ms(c.newInterval)}})), c.accepted);
    }
}

// The odd values are a fractional number, a numeric string, NaN, infinity, and a number beyond the
// 64-bit millisecond range. Each is read as an interval of 0.
TEST_F(CampaignCooldownFilterTest, IntervalsThatAreNotWholeMillisecondsCountAsZero) {
    const JsonValue odd[] = {
        JsonValue::number(1500.5),
        JsonValue::text("60000"),
        JsonValue::number(std::numeric_limits<double>::quiet_NaN()),
        JsonValue::number(std::numeric_limits<double>::infinity()),
        JsonValue::number(1e300),
    };
    for (const auto& value : odd) {
        store->deleteAll();
        auto filter = loaded();
        at(0);
        filter->onNotificationCreated(of("c", {{kInterval, ms(60000)}}), true);
        at(1);
        // The stored next time moves back by the stored interval: now passes.
        EXPECT_TRUE(filter->createNewNotification(of("c", {{kInterval, value}})));
        // The filter reports the interval it read from the last request.
        EXPECT_EQ(filter->getNotificationTimeInterval(), 0.0);
        filter->onNotificationCreated(of("c", {{kInterval, value}}), true);
        // Recording with the odd value writes 0 as the row's interval.
        EXPECT_DOUBLE_EQ(number(row("c", "coolDownTimer")->state, kInterval), 0.0);
    }
}

// Rows are kept per campaign. Recording a campaign uses that notification's own interval, not the
// interval of the campaign decided last.
TEST_F(CampaignCooldownFilterTest, EachCampaignRowHoldsItsOwnIntervalAcrossInterleavingAndRestarts) {
    auto filter = loaded();
    const auto a = of("a", {{kInterval, ms(60000)}});
    const auto b = of("b", {{kInterval, ms(5000)}});
    const auto plain = of("p", {});
    at(0);
    EXPECT_TRUE(filter->createNewNotification(a));
    EXPECT_TRUE(filter->createNewNotification(b));
    filter->onNotificationCreated(a, true); // decided last: b
    filter->onNotificationCreated(b, true);
    EXPECT_DOUBLE_EQ(number(row("a", "coolDownTimer")->state, kInterval), 60.0);
    EXPECT_DOUBLE_EQ(number(row("b", "coolDownTimer")->state, kInterval), 5.0);

    // A restart between decision and record.
    at(100);
    EXPECT_TRUE(filter->createNewNotification(a));
    // A fresh filter that never saw the decision still records a's row with a's interval and a
    // next time 60 s from now.
    auto restarted = loaded();
    restarted->onNotificationCreated(a, true);
    EXPECT_DOUBLE_EQ(number(row("a", "coolDownTimer")->state, kInterval), 60.0);
    EXPECT_DOUBLE_EQ(number(row("a", "coolDownTimer")->state, "nextAuthorizedCreationTime"), now() + 60);

    // A campaign without the entry is recorded with interval 0.
    EXPECT_FALSE(restarted->createNewNotification(a));
    restarted->onNotificationCreated(plain, true);
    auto plainRow = row("p", "coolDownTimer");
    ASSERT_TRUE(plainRow);
    EXPECT_DOUBLE_EQ(number(plainRow->state, kInterval), 0.0);
    // With an interval of 0, the next authorized activation is the moment of recording.
    EXPECT_EQ(plainRow->nextAuthorizedActivation, now());
}

} // namespace

} // namespace ORVANE_UNITY_ID
