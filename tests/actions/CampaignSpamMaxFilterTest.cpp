/*
 * Tests the per-campaign notification cap. For each campaign the filter keeps a stored row named
 * "campaignSpamMax", whose state holds the maximum and a running count. Once the count reaches the
 * maximum, the row is marked over and later creations are refused. A fixture helper loads a fresh
 * filter over the shared store. notify() follows the real sequence: it asks createNewNotification
 * first and calls onNotificationCreated only when that accepts. The cases cover an unloaded
 * filter, invalid maxima, a maximum changed mid-way, interleaved campaigns and a reload between
 * decision and record.
 */
#include "CampaignFilterTestSupport.hpp"
#include "OrvaneActions/notification/filters/campaign/NotificationFilterCampaignSpamMax.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::JsonValue;
using orvane::NotificationFilterCampaignSpamMax;

// Keys of the campaign entry the filter reads and of the row state it writes; kMax appears in both
// places.
constexpr const char* kMax = "maxNumberNotifications";
constexpr const char* kCount = "currentNumberOfNotification";
// The maximum used when a campaign gives none, as asserted for an unloaded filter and for rows of
// campaigns without the entry.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

class CampaignSpamMaxFilterTest : public actionstest::CampaignFilterTest {
protected:
    // Each call builds a new filter over the same store, so a second call models a restart that
    // must recover everything from stored rows.
    std::shared_ptr<NotificationFilterCampaignSpamMax> loaded() {
        auto filter = std::make_shared<NotificationFilterCampaignSpamMax>();
        filter->load(store);
        return filter;
    }

    // Asks and, when accepted, records; answers the decision.
    static bool notify(NotificationFilterCampaignSpamMax& filter,
                       const std::shared_ptr<orvane::PlaceNotification>& placeNotification) {
        const bool accepted = filter.createNewNotification(placeNotification);
        if (accepted) filter.onNotificationCreated(placeNotification, true);
        return accepted;
    }
};

TEST_F(CampaignSpamMaxFilterTest, WithoutCampaignEntryOrStoreEveryNotificationPasses) {
    NotificationFilterCampaignSpamMax unloaded;
    EXPECT_EQ(unloaded.getName(), "campaignSpamMax");
    EXPECT_EQ(unloaded.getMaxNumberOfNotification(), kLargest);
    // Without load() even a maximum of 0 is accepted, although a loaded filter refuses that value.
    EXPECT_TRUE(unloaded.createNewNotification(of("c", {{kMax, JsonValue::number(std::int64_t{0})}})));

    auto filter = loaded();
    testsupport::ScopedLogCapture capture;
    // An empty campaign entry passes, and this single call is expected to leave two trace lines
    // with the place-id prefix.
    EXPECT_TRUE(filter->createNewNotification(of("c", {})));
    EXPECT_EQ(
        capture->matching("NotificationFilterCampaignSpamMax createNewNotification. placeNotificationPlaceId=").size(),
        2u);
    filter->onNotificationCreated(actionstest::notification(), true);
    // A creation reported with false writes nothing, so campaign "c" still has no row afterwards.
    filter->onNotificationCreated(of("c", {{kMax, JsonValue::number(std::int64_t{2})}}), false);
    EXPECT_FALSE(row("c", "campaignSpamMax"));
}

TEST_F(CampaignSpamMaxFilterTest, TheCapRefusesOnceReachedAndMarksTheRowOver) {
    auto filter = loaded();
    const auto two = of("c", {{kMax, JsonValue::number(std::int64_t{2})}});
    // The first accepted creation gives count 1 against a maximum of 2, so the row is neither over
    // nor given a next activation.
    EXPECT_TRUE(notify(*filter, two));
    auto first = row("c", "campaignSpamMax");
    ASSERT_TRUE(first);
    EXPECT_EQ(number(first->state, kCount), 1);
    EXPECT_EQ(first->isOver, std::nullopt);
    EXPECT_EQ(first->nextAuthorizedActivation, std::nullopt);
    // The second creation brings the count up to the maximum: the row is marked over with isOver
    // 1.0 and nextAuthorizedActivation 0.0.
    EXPECT_TRUE(notify(*filter, two));
    auto second = row("c", "campaignSpamMax");
    EXPECT_EQ(number(second->state, kCount), 2);
    EXPECT_EQ(number(second->state, kMax), 2);
    EXPECT_EQ(second->isOver, 1.0);
    EXPECT_EQ(second->nextAuthorizedActivation, 0.0);
    testsupport::ScopedLogCapture capture;
    // With count 2 and maximum 2, the third request is refused and one refusal line is logged.
    EXPECT_FALSE(filter->createNewNotification(two));
    EXPECT_EQ(capture->matching("Can't create notification b/c of : ").size(), 1u);
}

TEST_F(CampaignSpamMaxFilterTest, MaximaThatAreNotWholeNumbersRefuseEverything) {
    // Zero, a fraction, text, NaN, negative infinity and a double beyond the int64 range are all
    // refused by a freshly loaded filter before any row exists.
    const JsonValue odd[] = {
        JsonValue::number(std::int64_t{0}),
        JsonValue::number(2.5),
        JsonValue::text("3"),
        JsonValue::number(std::numeric_limits<double>::quiet_NaN()),
        JsonValue::number(-std::numeric_limits<double>::infinity()),
        JsonValue::number(1e19),
    };
    auto filter = loaded();
    for (const auto& value : odd) EXPECT_FALSE(filter->createNewNotification(of("c", {{kMax, value}})));
}

TEST_F(CampaignSpamMaxFilterTest, ChangingTheMaximumKeepsTheRemainingAllowance) {
    // before is the first maximum and created is the number of creations under it; after is the
    // new maximum and moreAccepted is how many more it accepts, with at most 50 tries.
    struct Case {
        std::int64_t before;
        int created;
        std::int64_t after;
        int moreAccepted;
    };
    // Traced: two creations under 5, then a maximum of 3 accepts three more. Three under 3, then 5
    // accepts two more. One under the largest, then its negative accepts none. Under the negative
    // largest, then the largest accepts all 50 tries.
    const Case cases[] = {{5, 2, 3, 3}, {3, 3, 5, 2}, {kLargest, 1, -kLargest, 0}, {-kLargest, 0, kLargest, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        // Each case starts from an empty store, so rows from the previous case cannot carry over.
        store->deleteAll();
        auto filter = loaded();
        const auto before = of("c", {{kMax, JsonValue::number(c.before)}});
        for (int i = 0; i < c.created; ++i) ASSERT_TRUE(notify(*filter, before));
        // When no creation goes through notify(), one is recorded directly so the campaign has a
        // row holding the first maximum before it changes.
        if (c.created == 0) filter->onNotificationCreated(before, true);
        const auto after = of("c", {{kMax, JsonValue::number(c.after)}});
        int accepted = 0;
        while (accepted < 50 && notify(*filter, after)) ++accepted;
        EXPECT_EQ(accepted, c.moreAccepted);
    }
}

TEST_F(CampaignSpamMaxFilterTest, EachCampaignRowHoldsItsOwnValuesAcrossInterleavingAndRestarts) {
    auto filter = loaded();
    const auto a = of("a", {{kMax, JsonValue::number(std::int64_t{1})}});
    const auto b = of("b", {{kMax, JsonValue::number(std::int64_t{10})}});
    // Both decisions come before either record, so each record must use its own campaign's entry
    // rather than the last decision.
    EXPECT_TRUE(filter->createNewNotification(a));
    EXPECT_TRUE(filter->createNewNotification(b));
    filter->onNotificationCreated(a, true); // decided last: b
    filter->onNotificationCreated(b, true);
    // Campaign a keeps its own maximum of 1 and is over after one creation, while b, with a
    // maximum of 10, is not.
    EXPECT_EQ(number(row("a", "campaignSpamMax")->state, kMax), 1);
    EXPECT_EQ(row("a", "campaignSpamMax")->isOver, 1.0);
    EXPECT_EQ(number(row("b", "campaignSpamMax")->state, kMax), 10);
    EXPECT_EQ(row("b", "campaignSpamMax")->isOver, std::nullopt);

    // A restart between decision and record.
    EXPECT_TRUE(filter->createNewNotification(b));
    // The new filter has not seen the decision on b, so it must take the maximum and count from
    // b's stored row; the count becomes 2.
    auto restarted = loaded();
    restarted->onNotificationCreated(b, true);
    EXPECT_EQ(number(row("b", "campaignSpamMax")->state, kMax), 10);
    EXPECT_EQ(number(row("b", "campaignSpamMax")->state, kCount), 2);

    // A campaign without the entry is counted under the largest maximum.
    restarted->onNotificationCreated(of("p", {}), true);
    auto plain = row("p", "campaignSpamMax");
    ASSERT_TRUE(plain);
    // The row stores the largest int64 as its maximum, the same default an unloaded filter
    // reports.
    EXPECT_EQ(plain->state.at(kMax).asInteger(), kLargest);
    EXPECT_EQ(plain->state.at(kCount).asInteger(), 1);
}

} // namespace

} // namespace ORVANE_UNITY_ID
