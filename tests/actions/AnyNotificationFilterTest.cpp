/*
 * Checks that AnyNotificationFilter, which holds a filter through a shared pointer, passes every
 * call and every argument to that filter and returns the filter's answers unchanged.
 * RecordingFilter appends one "name.event" entry per call to a shared journal and keeps the last
 * notification, flag and parameters it got. The journal's exact order and length show that each
 * call reached the filter exactly once. Other cases check that a wrapper can wrap another wrapper
 * and keep it alive, and that a wrapped BaseNotificationFilter registered as a chain's default
 * filter lets every notification through.
 */
#include "FilterTestSupport.hpp"

#include "OrvaneActions/notification/filters/AnyNotificationFilter.hpp"
#include "OrvaneActions/notification/filters/BaseNotificationFilter.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterChain.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::RecordingFilter;
using actionstest::TestHolder;
using Journal = std::vector<std::string>;
using Wrapper = orvane::AnyNotificationFilter<TestHolder>;

// Every wrapper call is followed by a check on the filter's recorded state or, at the end, on the
// journal, so a call that is dropped, repeated or reordered fails the test.
TEST(AnyNotificationFilterTest, ForwardsArgumentsAndAnswersUnchanged) {
    auto journal = std::make_shared<Journal>();
    auto filter = std::make_shared<RecordingFilter>("A", journal);
    Wrapper wrapper(filter);
    const auto placeNotification = actionstest::notification("n1");
    auto holder = std::make_shared<TestHolder>();

    EXPECT_EQ(wrapper.getName(), "A");
    EXPECT_EQ(wrapper.description(), "A");
    // getBase must return the same shared pointer the wrapper was built from, not a copy of the
    // filter.
    EXPECT_EQ(wrapper.getBase(), filter);
    EXPECT_TRUE(wrapper.createNewNotification(placeNotification));
    EXPECT_EQ(filter->lastNotification, placeNotification);
    // With both allow flags off, the next create and delete must answer false, so the answers come
    // from the filter and not from the wrapper.
    filter->allowCreation = false;
    filter->allowDeletion = false;
    EXPECT_FALSE(wrapper.createNewNotification(placeNotification));
    EXPECT_FALSE(wrapper.deleteCurrentNotification(nullptr));
    // The null notification given to delete overwrote the earlier one, so a null argument is
    // passed through rather than skipped.
    EXPECT_EQ(filter->lastNotification, nullptr);
    wrapper.onNotificationCreated(placeNotification, false);
    EXPECT_EQ(filter->lastFlag, false);
    wrapper.onNotificationDeleted(nullptr, true);
    EXPECT_EQ(filter->lastFlag, true);
    EXPECT_EQ(filter->lastNotification, nullptr);
    wrapper.onBackground();
    wrapper.onForeground();
    wrapper.load(holder);
    wrapper.save(holder);
    wrapper.updateParameters(std::string("settings"));
    wrapper.reset();
    // There are two "A.create" entries because createNewNotification was called once with each
    // allow setting.
    EXPECT_EQ(*journal, (Journal{"A.create", "A.create", "A.delete", "A.created", "A.deleted", "A.background",
                                 "A.foreground", "A.load", "A.save", "A.parameters", "A.reset"}));
    // The holder given to load and save reaches the filter, which records its own name in the
    // holder's lists.
    EXPECT_EQ(holder->loaded, Journal{"A"});
    EXPECT_EQ(holder->saved, Journal{"A"});
    EXPECT_EQ(std::any_cast<std::string>(filter->lastParameters), "settings");
}

// getBase of the outer wrapper returns the inner wrapper, not the filter, and the outer wrapper's
// shared pointer is the only thing keeping the chain alive.
TEST(AnyNotificationFilterTest, WrapperOfWrapperReachesTheFilterOnceAndHoldsIt) {
    auto journal = std::make_shared<Journal>();
    auto inner = std::make_shared<Wrapper>(std::make_shared<RecordingFilter>("A", journal));
    Wrapper outer(inner);
    EXPECT_EQ(outer.getBase(), inner);
    inner.reset(); // the outer wrapper keeps the chain of objects alive
    // outer is an object, so this is the wrapper's own reset; it must reach the filter through the
    // released inner wrapper, and it must leave exactly one entry.
    outer.reset();
    EXPECT_EQ(*journal, Journal{"A.reset"});
    EXPECT_EQ(outer.description(), "A");
}

// The base filter's description is "baseNotificationFilter", and it accepts both creation and
// deletion.
TEST(AnyNotificationFilterTest, BaseFilterNeverStopsANotification) {
    auto base = std::make_shared<orvane::BaseNotificationFilter>();
    orvane::AnyNotificationFilter<orvane::DataHolderUserDefaults> wrapper(base);
    EXPECT_EQ(wrapper.description(), "baseNotificationFilter");
    orvane::NotificationFilterChain<orvane::DataHolderUserDefaults> chain;
    // The chain has only this default filter, so its answers are the base filter's answers.
    chain.registerDefaultFilter(wrapper);
    EXPECT_TRUE(chain.createNewNotification(actionstest::notification()));
    EXPECT_TRUE(chain.deleteCurrentNotification(nullptr));
}

} // namespace

} // namespace ORVANE_UNITY_ID
