/*
 * Tests InAppActionManager against a scripted host listener. The tests check which delivered
 * contents are tracked and offered, the order of offers, when the current action is kept, removed
 * or dropped, and the order of place results and log lines. The fixture wires a memory store into
 * the manager, a ScriptedListener that writes into a shared Journal, and a SwitchConditions
 * strategy under the key "switch". Tests read state back through the manager's conditions cache
 * and call take() after each delivery, so each check sees only the calls made since. A separate
 * test posts deliveries from two task runners while the main thread calls in.
 */
#include "InAppTestSupport.hpp"

#include "OrvaneActions/inappaction/InAppActionManager.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsDefault.hpp"
#include "platform/MemoryKeyValueStores.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using actionstest::TestInAppAction;
using orvane::InAppActionStatus;
using orvane::InAppActionStatusManagerDelegate;
using orvane::PlaceContentPtr;
using orvane::PlaceInAppAction;

using Journal = std::vector<std::string>;

// The host's listener: answers from scripts (default: yes), journals its calls
// and keeps the last status manager it was handed.
class ScriptedListener final : public orvane::InAppActionDelegate {
public:
    // The journal is held by reference, so it must outlive the listener. The fixture declares
    // journal before listener.
    explicit ScriptedListener(Journal& journal) : journal_(journal) {}

    // Keeps the status manager so a test can finish the action later. With finishDuringOffer it
    // marks the action done before answering.
    bool createInAppAction(const std::shared_ptr<PlaceInAppAction>& action,
                           const std::shared_ptr<InAppActionStatusManagerDelegate>& statusManager) override {
        journal_.push_back("create " + action->getUniqId());
        lastStatusManager = statusManager;
        if (finishDuringOffer) statusManager->actionIsDone();
        return next(createAnswers);
    }
    // The status is the raw remove reason: 0 for notInProximity and 1 for conditionNotValid.
    bool removeInAppAction(const std::shared_ptr<PlaceInAppAction>& action, std::int64_t status) override {
        journal_.push_back("remove " + action->getUniqId() + " " + std::to_string(status));
        return next(removeAnswers);
    }
    std::string description() const override { return "listener"; }

    std::deque<bool> createAnswers;
    std::deque<bool> removeAnswers;
    bool finishDuringOffer = false;
    std::shared_ptr<InAppActionStatusManagerDelegate> lastStatusManager;

private:
    // An empty script answers true, so calls a test does not script are accepted.
    static bool next(std::deque<bool>& answers) {
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    Journal& journal_;
};

class RecordingResult final : public orvane::PlaceResult {
public:
    // Writes "name uniqId" for each displayed place, so the journal shows the order in which
    // results are told.
    RecordingResult(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
    void onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>& place) override {
        journal_.push_back(name_ + " " + place->getUniqId());
    }

private:
    std::string name_;
    Journal& journal_;
};

// A strategy "switch" whose condition a test sets.
class SwitchConditions final : public orvane::InAppActionConditionsDefault {
public:
    // A reset time of 60 seconds, the same value the "=" strategy uses by default.
    SwitchConditions() : InAppActionConditionsDefault(60.0) {}
    std::string getConditionsKey() const override { return "switch"; }
    // Ignores the parameter, so a test switches validity for every "switch" content at once.
    bool isConditionValid(const orvane::InAppActionConditionsParameter&) override { return valid; }
    bool valid = true;
};

class InAppActionManagerTest : public ::testing::Test {
protected:
    // Runs after all members are built, so the listener and switchConditions already exist when
    // they are handed over.
    InAppActionManagerTest() {
        manager.setInAppActionDelegate(listener);
        manager.addInAppActionConditions(switchConditions);
    }

    // The key "none" is accepted on the first delivery, as the first test shows, so such contents
    // are offered at once.
    std::shared_ptr<TestInAppAction> content(const std::string& id, const std::string& key = "none") {
        return std::make_shared<TestInAppAction>(id, key);
    }
    void deliver(const std::vector<PlaceContentPtr>& contents) { manager.proximityContentsInForeground(contents); }
    // A missing cache entry fails the expectation with the id. It then returns waitingForAction so
    // the caller still has a value to compare.
    InAppActionStatus statusOf(const std::shared_ptr<PlaceInAppAction>& place) {
        const auto parameter = manager.getInAppActionConditionsCache()->get(place);
        EXPECT_TRUE(parameter) << place->getUniqId();
        return parameter ? parameter->inAppActionStatus.load() : InAppActionStatus::waitingForAction;
    }
    std::string current() {
        const auto action = manager.getCurrentPlaceInAppAction();
        return action ? action->getUniqId() : "none";
    }
    // Returns the calls so far and leaves the journal empty.
    Journal take() { return std::exchange(journal, {}); }

    platform::sim::World world;
    std::shared_ptr<platform::MemoryKeyValueStore> store = std::make_shared<platform::MemoryKeyValueStore>();
    // Declared after store, so the store exists when the manager is built. Reordering these
    // members would pass an empty pointer.
    orvane::InAppActionManager manager{store};
    Journal journal;
    std::shared_ptr<ScriptedListener> listener = std::make_shared<ScriptedListener>(journal);
    std::shared_ptr<SwitchConditions> switchConditions = std::make_shared<SwitchConditions>();
};

// Ready contents are offered in list order until one is accepted; the
// accepted one is told to the reader, then to the host's results in order.
// Contents without content, not in-app or not in-app actions are passed over.
TEST_F(InAppActionManagerTest, OffersReadyContentsInOrderAndTellsThePlaceResults) {
    manager.addPlaceResult(std::make_shared<RecordingResult>("first", journal));
    manager.addPlaceResult(std::make_shared<RecordingResult>("second", journal));
    // Three results: the manager's content reader comes first, then the two added here.
    ASSERT_EQ(manager.getPlaceResults().size(), 3u);
    EXPECT_EQ(manager.getPlaceResults()[0], manager.getContentReader());

    // Of the three contents passed over, the one without content still gets a cache entry and the
    // not-in-app one does not (checked below). The notification is not an in-app action at all.
    const auto empty = content("empty");
    empty->setHasContent(false);
    const auto outside = content("outside");
    outside->setInApp(false);
    const auto notification = std::make_shared<actionstest::TestPlaceNotification>("place", "notification");
    const auto a = content("a");
    const auto b = content("b");
    // The listener refuses a and accepts b, so both are offered and offering stops at b.
    listener->createAnswers = {false, true};

    testsupport::ScopedLogCapture log;
    deliver({empty, outside, notification, a, b});
    // The content reader is told first but writes nothing here; "first" and "second" follow in the
    // order they were added.
    EXPECT_EQ(take(), (Journal{"create a", "create b", "first b", "second b"}));
    EXPECT_EQ(current(), "b");
    EXPECT_EQ(statusOf(a), InAppActionStatus::waitingForAction);
    EXPECT_EQ(statusOf(b), InAppActionStatus::inProgress);
    EXPECT_FALSE(manager.getInAppActionConditionsCache()->get(outside));
    EXPECT_TRUE(manager.getInAppActionConditionsCache()->get(empty));

    struct Line {
        const char* message;
        const char* function;
        int line;
    };
    // There is one delivery line, one "will display" per offer and one "displayed" line for the
    // accepted content.
    const Line expected[] = {
        {"inApp - proximityContentsInFg - inAppActionListener: listener", "proximityContentsInForeground(contents:)",
         54},
        {"inApp - will display: listener", "createPlaceInAppAction(placesInAppAction:)", 112},
        {"inApp - will display: listener", "createPlaceInAppAction(placesInAppAction:)", 112},
        {"inApp - displayed: b", "createPlaceInAppAction(placesInAppAction:)", 114},
    };
    const auto lines = log->matching("inApp - ");
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t index = 0; index < lines.size(); ++index) {
        EXPECT_EQ(lines[index].message(), expected[index].message);
        EXPECT_EQ(lines[index].function, expected[index].function);
        EXPECT_EQ(lines[index].line, expected[index].line);
        EXPECT_EQ(lines[index].level, orvane::LogLevel::debug);
        EXPECT_EQ(lines[index].file, "actions/OrvaneActions/inappaction/InAppActionManager");
    }

    // The current one in progress with its condition holding stays; nothing
    // else is offered.
    deliver({a, b});
    EXPECT_EQ(take(), Journal{});
    EXPECT_EQ(current(), "b");
}

// The manager's state table, row by row.
TEST_F(InAppActionManagerTest, KeepsRemovesOrDropsTheCurrentAction) {
    const auto a = content("a", "switch");
    const auto b = content("b", "switch");
    // Both are valid under "switch", but a is accepted first, so b is never offered.
    deliver({a, b});
    ASSERT_EQ(take(), (Journal{"create a"}));

    // Condition no longer valid: the listener refuses, then agrees; nothing is
    // offered in a delivery that had a current action to remove.
    switchConditions->valid = false;
    listener->removeAnswers = {false};
    testsupport::ScopedLogCapture log;
    deliver({a, b});
    // The refused removal keeps a current. The raw reason 1 is conditionNotValid.
    EXPECT_EQ(take(), (Journal{"remove a 1"}));
    EXPECT_EQ(current(), "a");
    deliver({a, b});
    EXPECT_EQ(take(), (Journal{"remove a 1"}));
    EXPECT_EQ(current(), "none");
    EXPECT_EQ(statusOf(a), InAppActionStatus::done);
    // An exact match is needed because matching the prefix "inApp - remove" also picks up the
    // "inApp - removed: " lines. Each attempt logs one line, but only the agreed removal logs
    // "removed".
    int removeLines = 0;
    for (const auto& entry : log->matching("inApp - remove")) {
        if (entry.message() != "inApp - remove") continue;
        ++removeLines;
        EXPECT_EQ(entry.function, "updateCurrentPlaceInAppAction(placesInAppAction:)");
        EXPECT_EQ(entry.line, 79);
    }
    EXPECT_EQ(removeLines, 2);
    const auto removed = log->matching("inApp - removed: ");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].message(), "inApp - removed: a) with status: conditionNotValid");
    EXPECT_EQ(removed[0].function, "removePlaceInAppAction(_:inAppActionRemoveStatus:)");
    EXPECT_EQ(removed[0].line, 92);

    // Gone from proximity: removed with notInProximity; the empty list offers
    // nothing.
    switchConditions->valid = true;
    // b was never offered while a was current. Now nothing is current, so b is created.
    deliver({b});
    EXPECT_EQ(take(), (Journal{"create b"}));
    // The empty list removes b with raw reason 0, notInProximity.
    deliver({});
    EXPECT_EQ(take(), (Journal{"remove b 0"}));
    EXPECT_EQ(current(), "none");

    // Finished by the host: dropped without a listener call, and another
    // ready place is offered in the same delivery; the finished one is not.
    const auto c = content("c");
    const auto d = content("d");
    deliver({c, d});
    EXPECT_EQ(take(), (Journal{"create c"}));
    // The host finishes c through the status manager it was handed in createInAppAction. The next
    // delivery shows no remove call for it.
    listener->lastStatusManager->actionIsDone();
    deliver({c, d});
    EXPECT_EQ(take(), (Journal{"create d"}));
    EXPECT_EQ(statusOf(c), InAppActionStatus::done);
}

// Presence is decided by the uniq id, the state is found by the accepted
// object: an equal-id object keeps the current one in proximity, and without
// stored state the current one stays (error line) or, when the listener takes
// it down, is cleared (other error line).
TEST_F(InAppActionManagerTest, PresenceByIdAndStateByObject) {
    const auto accepted = content("x");
    // Sets a current action that never went through a delivery, so the cache holds no state for
    // this object.
    manager.setCurrentPlaceInAppAction(accepted);
    testsupport::ScopedLogCapture log;
    // A new object with the same id "x" counts as present. The state lookup still uses the
    // accepted object, finds nothing, and logs the error at 83.
    deliver({content("x")});
    EXPECT_EQ(take(), Journal{});
    EXPECT_EQ(current(), "x");
    const auto kept = log->matching("The current [");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].level, orvane::LogLevel::error);
    EXPECT_EQ(kept[0].message(), "The current [x] place is not in the cache, his status can't be updated...");
    EXPECT_EQ(kept[0].function, "updateCurrentPlaceInAppAction(placesInAppAction:)");
    EXPECT_EQ(kept[0].line, 83);

    // Once x is gone from the list, the listener is asked to remove it with reason 0. Its missing
    // state gives the second error line, and current is cleared.
    deliver({});
    EXPECT_EQ(take(), (Journal{"remove x 0"}));
    EXPECT_EQ(current(), "none");
    const auto cleared = log->matching("inApp - The current [");
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].level, orvane::LogLevel::error);
    EXPECT_EQ(cleared[0].message(), "inApp - The current [x] place is not present in cache, can't be removed...");
    EXPECT_EQ(cleared[0].line, 98);
}

// Without a listener deliveries still advance the conditions, so a place is
// offered as soon as a listener is installed.
TEST_F(InAppActionManagerTest, ConditionsAdvanceWithoutAListener) {
    manager.removeInAppActionDelegate();
    const auto near = content("near", "=");
    // Under "=", current 2 equals desired 2. The four deliveries raise the count from 0 to 3 while
    // no listener is set.
    near->setCurrent(2).setDesired(2);
    for (int update = 0; update < 4; ++update) deliver({near});
    EXPECT_EQ(take(), Journal{});
    manager.setInAppActionDelegate(listener);
    // The fifth delivery sees a count of 4, more than 3, so near is offered as soon as the
    // listener is back.
    deliver({near});
    EXPECT_EQ(take(), (Journal{"create near"}));
}

// An action the host finishes from inside the offer is not lost: it is done,
// dropped at the next delivery, and not offered again while done.
TEST_F(InAppActionManagerTest, AnActionFinishedDuringTheOfferIsDropped) {
    const auto a = content("a");
    const auto b = content("b");
    // The status manager marks a as done before createInAppAction returns true. The status check
    // below shows a ends done rather than in progress.
    listener->finishDuringOffer = true;
    deliver({a, b});
    EXPECT_EQ(take(), (Journal{"create a"}));
    EXPECT_EQ(statusOf(a), InAppActionStatus::done);
    listener->finishDuringOffer = false;
    deliver({a, b});
    EXPECT_EQ(take(), (Journal{"create b"}));
    EXPECT_EQ(current(), "b");
}

TEST_F(InAppActionManagerTest, SettingsAndSpeechSwitch) {
    // A second strategy under the existing key "switch".
    manager.addInAppActionConditions(std::make_shared<SwitchConditions>());
    manager.updateParameters(std::make_shared<orvane::InAppActionConditionsParameters>(30000));
    // Neither an absent value nor a null parameters pointer changes the 30 seconds set from 30000
    // ms.
    manager.updateParameters(std::make_shared<orvane::InAppActionConditionsParameters>(std::nullopt));
    manager.updateParameters(nullptr);
    for (const auto& [key, conditions] : manager.getInAppActionConditionsCache()->getConditionsDictionary()) {
        // Every registered strategy must derive from the default conditions class and carry the
        // new reset time.
        const auto withReset = std::dynamic_pointer_cast<orvane::InAppActionConditionsDefault>(conditions);
        ASSERT_TRUE(withReset) << key;
        EXPECT_EQ(withReset->getMaxTimeBeforeReset(), 30.0) << key;
    }

    manager.enableDemoAccessibility();
    // The demo switch writes a boolean under the content reader's accessibility key in the
    // manager's store.
    EXPECT_EQ(store->get(orvane::ContentReader::keyIsAccessibilityEnabled), platform::KeyValue(true));
    manager.disableDemoAccessibility();
    EXPECT_EQ(store->get(orvane::ContentReader::keyIsAccessibilityEnabled), platform::KeyValue(false));
}

// Deliveries from two threads while the host calls in from a third: every
// delivery is run once (none lost, none at the same time as another), and
// the store stays bounded.
TEST(InAppActionManagerThreadsTest, DeliveriesAndHostCallsFromSeveralThreads) {
    platform::sim::World world;
    // Registered under "none", the key every content here uses, so each content in each delivery
    // should call isConditionValid once.
    class CountingConditions final : public orvane::InAppActionConditionsDefault {
    public:
        CountingConditions() : InAppActionConditionsDefault(60.0) {}
        std::string getConditionsKey() const override { return "none"; }
        bool isConditionValid(const orvane::InAppActionConditionsParameter&) override {
            ++updates;
            return true;
        }
        std::atomic<int> updates{0};
    };
    // Notes whether two calls ever ran at once.
    class FinishingListener final : public orvane::InAppActionDelegate {
    public:
        bool createInAppAction(const std::shared_ptr<PlaceInAppAction>&,
                               const std::shared_ptr<InAppActionStatusManagerDelegate>& statusManager) override {
            enter();
            {
                std::lock_guard lock(mutex);
                managers.push_back(statusManager);
            }
            --running_;
            return true;
        }
        bool removeInAppAction(const std::shared_ptr<PlaceInAppAction>&, std::int64_t) override {
            enter();
            --running_;
            return true;
        }
        // Guards managers, which listener calls fill and the main thread reads.
        std::mutex mutex;
        std::vector<std::shared_ptr<InAppActionStatusManagerDelegate>> managers;
        std::atomic<bool> overlapped{false};

    private:
        void enter() {
            if (++running_ > 1) overlapped = true;
        }
        std::atomic<int> running_{0};
    };
    class CountingResult final : public orvane::PlaceResult {
    public:
        void onPlaceContentDisplayed(const std::shared_ptr<orvane::PlaceInformation>&) override { ++told; }
        std::atomic<int> told{0};
    };
    auto result = std::make_shared<CountingResult>();

    auto manager = std::make_shared<orvane::InAppActionManager>(std::make_shared<platform::MemoryKeyValueStore>());
    auto counting = std::make_shared<CountingConditions>();
    manager->addInAppActionConditions(counting);
    auto listener = std::make_shared<FinishingListener>();
    manager->setInAppActionDelegate(listener);
    manager->addPlaceResult(result);

    std::vector<PlaceContentPtr> contents;
    // Sixty contents, more than the bound of 50 the cache is checked against at the end.
    for (int index = 0; index < 60; ++index)
        contents.push_back(std::make_shared<TestInAppAction>("c" + std::to_string(index)));
    constexpr int kDeliveries = 200;
    platform::linuxos::ThreadedTaskRunner first("first");
    platform::linuxos::ThreadedTaskRunner second("second");
    for (int delivery = 0; delivery < kDeliveries; ++delivery) {
        // Alternating windows of the contents, so current actions leave.
        std::vector<PlaceContentPtr> window(contents.begin() + (delivery % 7), contents.begin() + 40 + (delivery % 20));
        auto& runner = delivery % 2 == 0 ? first : second;
        // The task captures the manager and its window by value, so it does not depend on this
        // loop's variables.
        runner.post(0, [manager, window] { manager->proximityContentsInForeground(window); });
    }
    for (int call = 0; call < kDeliveries; ++call) {
        {
            std::lock_guard lock(listener->mutex);
            // Finishes the most recent accepted action under the listener's lock, racing the
            // deliveries.
            if (!listener->managers.empty()) listener->managers.back()->actionIsDone();
        }
        // Every tenth call removes the listener before setting it again, so some deliveries may
        // run without one.
        if (call % 10 == 0) manager->removeInAppActionDelegate();
        manager->setInAppActionDelegate(listener);
        manager->addInAppActionConditions(std::make_shared<SwitchConditions>());
        // Reset times of call seconds, given in milliseconds.
        manager->updateParameters(std::make_shared<orvane::InAppActionConditionsParameters>(1000 * call));
        if (call % 50 == 0) manager->addPlaceResult(result);
        manager->getCurrentPlaceInAppAction();
    }
    // An empty task run synchronously on each runner. The counts below are read only after both
    // return true.
    for (auto* runner : {&first, &second}) ASSERT_TRUE(runner->runSync([] {}));

    int expectedUpdates = 0;
    // The sum of the window sizes, one isConditionValid call per content per delivery.
    for (int delivery = 0; delivery < kDeliveries; ++delivery) expectedUpdates += 40 + delivery % 20 - delivery % 7;
    EXPECT_EQ(counting->updates.load(), expectedUpdates);
    EXPECT_FALSE(listener->overlapped.load());
    EXPECT_LE(manager->getInAppActionConditionsCache()->getInAppActionConditionsParameterCache().count(), 50u);
    EXPECT_FALSE(listener->managers.empty());
    EXPECT_GT(result->told.load(), 0);
}

} // namespace

} // namespace ORVANE_UNITY_ID
