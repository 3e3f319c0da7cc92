/*
 * Exercises the filter chain that decides whether a notification may be created or deleted.
 * Filters reach it in three ways: default filters stay active through settings updates; stock
 * filters are keyed by name and become active only when a settings list names them; added filters
 * join the active list at the next settings update. Every recording filter writes lines of the
 * form "name.event" into one shared journal, so each test can read the order in which the chain
 * asked its active filters. A recording delegate and the captured log show how each refusal is
 * reported and where the chain stopped.
 */
#include "FilterTestSupport.hpp"

#include "OrvaneActions/notification/filters/NotificationFilterChain.hpp"
#include "OrvaneActions/notification/filters/NotificationFilterParameters.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::RecordingFilter;
using actionstest::TestHolder;
using orvane::NotificationFilterParameters;
using Journal = std::vector<std::string>;
using Chain = orvane::NotificationFilterChain<TestHolder>;
using Wrapper = orvane::AnyNotificationFilter<TestHolder>;
using Settings = std::vector<std::shared_ptr<NotificationFilterParameters>>;

// The source tag the chain's log lines carry, compared with captured entries to prove a line came
// from the chain.
constexpr const char* kChainSource = "actions/OrvaneActions/notification/filters/NotificationFilterChain";

// Stores each refusal with its kind as a prefix of the filter name, so one list checks both what
// was refused and who refused it.
class RecordingDelegate final : public orvane::NotificationFilterDelegate {
public:
    void notificationRefused(const std::string& filterName,
                             const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        calls.emplace_back("refused " + filterName, placeNotification);
    }
    void notificationDeletionRefused(const std::string& filterName,
                                     const std::shared_ptr<orvane::PlaceNotification>& placeNotification) override {
        calls.emplace_back("deletionRefused " + filterName, placeNotification);
    }
    std::vector<std::pair<std::string, std::shared_ptr<orvane::PlaceNotification>>> calls;
};

// A settings entry that names a filter and has an empty parameter map; the named filter later
// receives this same object as its parameters.
std::shared_ptr<NotificationFilterParameters> entry(const std::string& name) {
    return std::make_shared<NotificationFilterParameters>(name, orvane::ValueMap{});
}

class NotificationFilterChainTest : public testing::Test {
protected:
    // Every filter made here writes into the fixture's single journal, so the journal shows the
    // calls of all filters in order.
    std::shared_ptr<RecordingFilter> filter(const std::string& name) {
        return std::make_shared<RecordingFilter>(name, journal);
    }
    // Reads the active list as filter descriptions, in order, which is the form most assertions
    // compare against.
    std::vector<std::string> activeNames() {
        std::vector<std::string> names;
        for (auto& f : chain.getActiveList()) names.push_back(f.description());
        return names;
    }

    // Captures log output for the whole test so traced lines can be matched by text, level, file
    // and function.
    testsupport::ScopedLogCapture log;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    Chain chain;
};

TEST_F(NotificationFilterChainTest, EmptyChainAllowsEverything) {
    // "strategyChain" is the name the chain reports about itself, which is also how it appears
    // when nested inside another chain.
    EXPECT_EQ(chain.getName(), "strategyChain");
    EXPECT_TRUE(chain.createNewNotification(actionstest::notification()));
    // With no filters every request is allowed, including a deletion with a null notification.
    EXPECT_TRUE(chain.deleteCurrentNotification(nullptr));
    EXPECT_EQ(chain.getNotificationFilterDelegate(), nullptr);
}

TEST_F(NotificationFilterChainTest, FirstCreationRefusalStopsIsTracedAndTold) {
    auto a = filter("A");
    auto b = filter("B");
    a->allowCreation = false;
    chain.registerDefaultFilter(Wrapper(a));
    chain.registerDefaultFilter(Wrapper(b));
    auto delegate = std::make_shared<RecordingDelegate>();
    chain.setNotificationFilterDelegate(delegate);
    const auto placeNotification = actionstest::notification("uniq-7");

    // A refuses, so B is never asked and the journal holds only A's call.
    EXPECT_FALSE(chain.createNewNotification(placeNotification));
    EXPECT_EQ(*journal, Journal{"A.create"});
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(delegate->calls[0].first, "refused A");
    EXPECT_EQ(delegate->calls[0].second, placeNotification);
    // The trace names the refusing filter and the notification's unique id.
    const auto lines = log->matching("Can't create notification b/c of : A, for the following place: uniq-7");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::debug);
    EXPECT_EQ(lines[0].file, kChainSource);
    EXPECT_EQ(lines[0].function, "createNewNotification(placeNotification:)");

    // The wrapper refers to the same filter object, so flipping its flag changes the chain's
    // answer without registering it again.
    a->allowCreation = true;
    journal->clear();
    EXPECT_TRUE(chain.createNewNotification(placeNotification));
    EXPECT_EQ(*journal, (Journal{"A.create", "B.create"}));
}

TEST_F(NotificationFilterChainTest, DeletionTracesEachAnswerUntilTheFirstRefusal) {
    auto a = filter("A");
    auto b = filter("B");
    auto c = filter("C");
    b->allowDeletion = false;
    for (auto& f : {a, b, c}) chain.registerDefaultFilter(Wrapper(f));
    auto delegate = std::make_shared<RecordingDelegate>();
    chain.setNotificationFilterDelegate(delegate);

    // A allows and B refuses, so C is never reached and the answer is false.
    EXPECT_FALSE(chain.deleteCurrentNotification(nullptr));
    EXPECT_EQ(*journal, (Journal{"A.delete", "B.delete"}));
    // Allowing answers are traced as well, and a null notification is written as nil.
    EXPECT_TRUE(log->contains("Can delete notification b/c of : A, for the following place: nil"));
    EXPECT_TRUE(log->contains("Can't delete notification b/c of : B, for the following place: nil"));
    EXPECT_FALSE(log->contains(": C,"));
    ASSERT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(delegate->calls[0].first, "deletionRefused B");
    EXPECT_EQ(delegate->calls[0].second, nullptr);

    // A released delegate counts as none.
    delegate.reset();
    // The chain does not keep the delegate alive: once the test's reference is gone the getter
    // yields null, and the refusal still returns false.
    EXPECT_FALSE(chain.deleteCurrentNotification(actionstest::notification()));
    EXPECT_EQ(chain.getNotificationFilterDelegate(), nullptr);
}

TEST_F(NotificationFilterChainTest, StockIsKeyedByNameAndAddedFiltersWaitForSettings) {
    auto first = filter("S");
    auto second = filter("S");
    // A raw filter and a wrapped filter are both accepted; the second filter with the same name
    // replaces the first in the stock.
    chain.registerNotificationFilter(first);
    chain.registerNotificationFilter(Wrapper(second));
    ASSERT_EQ(chain.getFiltersStock().size(), 1u);
    EXPECT_EQ(chain.getFiltersStock().at("S").getBase(), second);
    // Both registrations are traced, even though the second one replaced the first.
    EXPECT_EQ(log->matching("registerNotificationFilter: S").size(), 2u);
    // The key is the name given at registration.
    auto renamed = filter("old");
    chain.registerNotificationFilter(renamed);
    renamed->rename("new");
    // Renaming after registration leaves the entry under its old key.
    EXPECT_EQ(chain.getFiltersStock().count("old"), 1u);

    chain.registerDefaultFilter(Wrapper(filter("D")));
    chain.addNotificationFilter(Wrapper(filter("E")));
    // Only the wrapped form of adding is traced; both forms wait in the same way.
    chain.addNotificationFilter(filter("F"));
    EXPECT_TRUE(log->contains("addNotificationFilter: E"));
    EXPECT_FALSE(log->contains("addNotificationFilter: F"));
    // Added filters are not active until settings arrive.
    EXPECT_EQ(activeNames(), Journal{"D"});
    // Even an empty settings list brings the added filters in, after the defaults.
    chain.updateParameters(Settings{});
    EXPECT_EQ(activeNames(), (Journal{"D", "E", "F"}));
}

TEST_F(NotificationFilterChainTest, SettingsRebuildTheActiveList) {
    auto d = filter("D");
    auto s1 = filter("S1");
    auto s2 = filter("S2");
    chain.registerDefaultFilter(Wrapper(d));
    chain.registerNotificationFilter(s1);
    chain.registerNotificationFilter(s2);

    // Two different entries with the same name, to show that each one is applied in turn.
    const auto first = entry("S2");
    const auto twice = entry("S2");
    // The unknown name, the null pointer and the nameless entry add nothing, so the active list is
    // the defaults followed by the named filters in list order.
    chain.updateParameters(Settings{first, entry("S1"), entry("unknown"), nullptr,
                                    std::make_shared<NotificationFilterParameters>(), twice});
    EXPECT_EQ(activeNames(), (Journal{"D", "S2", "S1", "S2"}));
    // Each named filter got its whole entry, the later one last.
    EXPECT_EQ(std::any_cast<std::shared_ptr<NotificationFilterParameters>>(s2->lastParameters), twice);
    const auto warnings = log->matching("can't add filter named: unknown");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, orvane::LogLevel::warning);
    EXPECT_EQ(warnings[0].file, kChainSource);
    // Each named occurrence is given its parameters in list order; the default filter D receives
    // none.
    EXPECT_EQ(*journal, (Journal{"S2.parameters", "S1.parameters", "S2.parameters"}));

    // A filter listed twice is told of each event twice.
    journal->clear();
    chain.onBackground();
    // D is first because defaults come before the filters the settings name.
    EXPECT_EQ(*journal, (Journal{"D.background", "S2.background", "S1.background", "S2.background"}));

    // Anything but a list of settings changes nothing.
    chain.updateParameters(entry("S1"));
    chain.updateParameters(std::any());
    EXPECT_EQ(activeNames(), (Journal{"D", "S2", "S1", "S2"}));

    // A filter the settings no longer name drops out but stays in the stock.
    chain.updateParameters(Settings{});
    EXPECT_EQ(activeNames(), Journal{"D"});
    // The stock still holds both S1 and S2.
    EXPECT_EQ(chain.getFiltersStock().size(), 2u);
}

TEST_F(NotificationFilterChainTest, EventsLoadSaveAndResetReachTheirCollections) {
    chain.registerDefaultFilter(Wrapper(filter("D")));
    chain.registerNotificationFilter(filter("Active"));
    chain.registerNotificationFilter(filter("Idle"));
    // Only Active is named, so Idle stays in the stock without being active.
    chain.updateParameters(Settings{entry("Active")});
    journal->clear();
    auto holder = std::make_shared<TestHolder>();
    const auto placeNotification = actionstest::notification();

    // Events go to the defaults and the active list; the idle stock filter hears nothing.
    chain.onNotificationCreated(placeNotification, true);
    chain.onNotificationDeleted(nullptr, false);
    chain.onForeground();
    EXPECT_EQ(*journal, (Journal{"D.created", "Active.created", "D.deleted", "Active.deleted", "D.foreground",
                                 "Active.foreground"}));

    // Saving walks the active list, defaults first, unlike loading.
    chain.save(holder);
    EXPECT_EQ(holder->saved, (Journal{"D", "Active"}));
    chain.load(holder);
    // Stock (map order), then defaults; the active list is not walked.
    EXPECT_EQ(holder->loaded, (Journal{"Active", "Idle", "D"}));

    journal->clear();
    chain.reset();
    // Reset walks the stock in map order, then the defaults, then the active list, so D and Active
    // are each reset twice.
    EXPECT_EQ(*journal, (Journal{"Active.reset", "Idle.reset", "D.reset", "D.reset", "Active.reset"}));
    // Reset does not clear or rebuild the active list.
    EXPECT_EQ(activeNames(), (Journal{"D", "Active"}));
}

TEST_F(NotificationFilterChainTest, ChainNestsAsAFilter) {
    // A chain can be registered as a filter of another chain; the outer trace names the inner
    // chain, not the filter inside it that refused.
    auto inner = std::make_shared<Chain>();
    auto refusing = filter("R");
    refusing->allowCreation = false;
    inner->registerDefaultFilter(Wrapper(refusing));
    chain.registerDefaultFilter(Wrapper(inner));
    EXPECT_FALSE(chain.createNewNotification(actionstest::notification()));
    EXPECT_TRUE(log->contains("Can't create notification b/c of : strategyChain,"));
}

} // namespace

} // namespace ORVANE_UNITY_ID
