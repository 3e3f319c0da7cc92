/*
 * Checks the content model. Technologies values round-trip through their raw texts, a custom value
 * lookup falls back from its first key to its second, and push notifications and in-app actions
 * keep their class, protocol casts and fields when duplicated. Each test builds its objects
 * directly, with no store or simulated world.
 */
#include "VayloConnection/ContentDetails.hpp"
#include "VayloConnection/Technologies.hpp"
#include "VayloConnection/VayloPlaceInAppAction.hpp"
#include "VayloConnection/VayloPushNotification.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::Technologies;

TEST(ContentModelTest, TechnologiesReadBackTheirRawTextsAndKeepTheGeofenceZoneAtTen) {
    // Covers every index from 0 up to the position of unknown, so each of those values must read
    // back from its own raw text.
    for (int index = 0; index <= vaylo::position(Technologies::unknown); ++index) {
        const auto type = static_cast<Technologies>(index);
        EXPECT_EQ(vaylo::technologiesFromRawValue(vaylo::rawValue(type)), type) << index;
    }
    // Index 10 must stay GEOFENCE_ZONE. A lowercase text and an empty text both give no value, so
    // matching is exact.
    EXPECT_EQ(vaylo::rawValue(static_cast<Technologies>(10)), "GEOFENCE_ZONE");
    EXPECT_FALSE(vaylo::technologiesFromRawValue("geofence_zone"));
    EXPECT_FALSE(vaylo::technologiesFromRawValue(""));
}

TEST(ContentModelTest, ACustomValueFallsBackToItsSecondKey) {
    const auto withValues = [](std::map<std::string, std::string> customValues) {
        vaylo::ContentDetails::Parts parts;
        parts.customValues = std::move(customValues);
        return vaylo::ContentDetails(std::move(parts));
    };
    const auto both = withValues({{"Name", "Main"}, {"Nom", "Principal"}});
    const auto fallback = withValues({{"Nom", "Principal"}});
    const auto none = withValues({{"Title", "x"}});
    EXPECT_EQ(both.getCustomValue("Name", "Nom"), "Main");
    EXPECT_EQ(fallback.getCustomValue("Name", "Nom"), "Principal");
    // With neither key present the lookup answers an empty optional instead of some default text.
    EXPECT_FALSE(none.getCustomValue("Name", "Nom"));
}

// The analytics side tells contents apart by class and protocol: a copy
// keeps its class, its values and its delivered date.
TEST(ContentModelTest, ContentsAdoptTheirProtocolsAndCopyAsTheirOwnClass) {
    vaylo::VayloPlaceInformation::Values values;
    values.uniqId = "push-content";
    values.title = "Sale";
    auto campaign = std::make_shared<vaylo::VayloCampaign>("camp", "Campaign");
    auto push = std::make_shared<vaylo::VayloPushNotification>("push-1", values, nullptr, 3, campaign);
    // A date set after construction must still carry over to the copy.
    push->setDeliveredDate(1700000000.5);

    const auto copy = push->duplicate();
    const auto copiedPush = std::dynamic_pointer_cast<vaylo::VayloPushNotification>(copy);
    ASSERT_TRUE(copiedPush);
    // The copy is a different object that keeps the same id, delay, campaign, date and
    // description.
    EXPECT_NE(copiedPush, push);
    EXPECT_EQ(copiedPush->getPushId(), "push-1");
    EXPECT_EQ(copiedPush->getDelay(), 3);
    EXPECT_EQ(copiedPush->getCampaign(), campaign);
    EXPECT_EQ(copiedPush->getDeliveredDate(), 1700000000.5);
    // The description joins the uniqId with the title in quotes.
    EXPECT_EQ(copiedPush->description(), "push-content \"Sale\"");
    EXPECT_TRUE(std::dynamic_pointer_cast<orvane::PushNotification>(copy));
    EXPECT_TRUE(std::dynamic_pointer_cast<vaylo::VayloPlaceNotification>(copy));
    EXPECT_FALSE(std::dynamic_pointer_cast<orvane::PlaceInAppAction>(copy));

    values.uniqId = "action";
    const auto action = std::make_shared<vaylo::VayloPlaceInAppAction>(
        values, nullptr, vaylo::VayloPlaceInAppAction::Conditions{">=", "custom", "open", 2});
    const auto rebuilt =
        std::make_shared<vaylo::VayloPlaceInAppAction>(values, nullptr, vaylo::VayloPlaceInAppAction::Conditions{});
    const std::shared_ptr<orvane::PlaceContent> content = action;
    EXPECT_TRUE(std::dynamic_pointer_cast<orvane::PlaceInAppAction>(content));
    EXPECT_FALSE(std::dynamic_pointer_cast<orvane::PlaceNotification>(content));
    EXPECT_TRUE(action->isInApp());
    EXPECT_TRUE(action->hasCustomConditions());
    EXPECT_TRUE(action->isSameInAppAction(*rebuilt));
    EXPECT_EQ(action->inAppActionHash(), rebuilt->inAppActionHash());
    EXPECT_TRUE(std::dynamic_pointer_cast<vaylo::VayloPlaceInAppAction>(action->duplicate()));
}

} // namespace

} // namespace ORVANE_UNITY_ID
