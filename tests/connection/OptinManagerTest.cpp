#include "VayloConnection/OptinManager.hpp"
#include "platform/MemoryKeyValueStores.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::Optin;
using vaylo::OptinManager;

struct CountingDelegate : vaylo::OptinDelegate {
    void onAllOptinsGiven() override {
        if (manager && manager->isWaitingForOptins()) calledWhileWaiting = true;
        ++calls;
    }
    std::atomic<int> calls{0};
    // When set: whether a call came before the manager stopped waiting.
    const OptinManager* manager = nullptr;
    std::atomic<bool> calledWhileWaiting{false};
};

// A bound that only tells a hang.
constexpr auto kHangBound = std::chrono::seconds(60);

// One thread's hold on the store: armed on a thread, it stops that thread's
// first read of `key` that finds no value, after the read, until released.
class Hold {
public:
    explicit Hold(std::string key) : key_(std::move(key)) {}
    ~Hold() { release(); }

    bool waitUntilHeld() { return reachedFuture_.wait_for(kHangBound) == std::future_status::ready; }
    void release() {
        if (!released_.exchange(true)) go_.set_value();
    }
    // On the armed thread, from the store.
    void onRead(const std::string& key, bool found) {
        if (found || used_ || key != key_) return;
        used_ = true;
        reached_.set_value();
        goFuture_.wait();
    }

private:
    const std::string key_;
    bool used_ = false;
    std::promise<void> reached_;
    std::future<void> reachedFuture_ = reached_.get_future();
    std::promise<void> go_;
    std::future<void> goFuture_ = go_.get_future();
    std::atomic<bool> released_{false};
};

thread_local Hold* armedHold = nullptr;

// The standard store, whose reads stop where a Hold armed on the reading
// thread says.
class HoldingStore : public platform::KeyValueStore {
public:
    explicit HoldingStore(std::shared_ptr<platform::KeyValueStore> inner) : inner_(std::move(inner)) {}

    std::optional<platform::KeyValue> get(const std::string& key) const override {
        auto value = inner_->get(key);
        if (armedHold) armedHold->onRead(key, value.has_value());
        return value;
    }
    bool set(const std::string& key, platform::KeyValue value) override { return inner_->set(key, std::move(value)); }
    void remove(const std::string& key) override { inner_->remove(key); }
    void removeAll() override { inner_->removeAll(); }
    std::vector<std::string> keys() const override { return inner_->keys(); }
    bool synchronize() override { return inner_->synchronize(); }

private:
    const std::shared_ptr<platform::KeyValueStore> inner_;
};

// Threads joined when the test ends, after the holds it declared later are
// released.
struct Threads {
    ~Threads() {
        for (auto& thread : threads) thread.join();
    }
    // Runs `call` on a thread of its own with `hold` armed.
    void start(Hold& hold, std::function<void()> call) {
        threads.emplace_back([&hold, call = std::move(call)] {
            armedHold = &hold;
            call();
            armedHold = nullptr;
        });
    }
    std::vector<std::thread> threads;
};

class OptinManagerTest : public ::testing::Test {
protected:
    platform::MemoryKeyValueStores stores;
    std::shared_ptr<platform::KeyValueStore> store = stores.standard();
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<platform::KeyValueStore> holdingStore = std::make_shared<HoldingStore>(store);
};

TEST_F(OptinManagerTest, TheWaitEndsOnceWhenTheLastAnswerIsSet) {
    OptinManager manager(store);
    manager.registerOptinDelegate(delegate);
    EXPECT_TRUE(manager.isWaitingForOptins());
    manager.setOptinAccepted(Optin::userData, true);
    EXPECT_TRUE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, 0);
    manager.setOptinAccepted(Optin::deviceStatus, false); // a refusal is an answer
    EXPECT_FALSE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, 1);
    manager.setOptinAccepted(Optin::deviceStatus, true);
    manager.setWaitForOptins(false);
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_TRUE(manager.isOptinAccepted(Optin::userData));
    EXPECT_TRUE(manager.isOptinAccepted(Optin::deviceStatus));

    OptinManager relaunched(store); // answers are kept
    EXPECT_FALSE(relaunched.isWaitingForOptins());
    EXPECT_TRUE(relaunched.isOptinAccepted(Optin::userData));
    relaunched.registerOptinDelegate(delegate);
    relaunched.setWaitForOptins(true); // as each launch's configuration does: no wait, so no end
    EXPECT_EQ(delegate->calls, 1);
}

TEST_F(OptinManagerTest, AHostThatDoesNotWaitEndsTheWaitAtOnce) {
    OptinManager manager(store);
    manager.registerOptinDelegate(delegate);
    manager.setWaitForOptins(false);
    EXPECT_FALSE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, 1);
    EXPECT_FALSE(manager.isOptinAccepted(Optin::userData));

    OptinManager notWaiting(store, false);
    notWaiting.registerOptinDelegate(delegate);
    notWaiting.setOptinAccepted(Optin::userData, true);
    notWaiting.setOptinAccepted(Optin::deviceStatus, true);
    EXPECT_EQ(delegate->calls, 1); // it never waited
}

// A user who takes an answer back, or the store cleared, begins a wait that
// the manager did not make: the next change through the manager sees it, and
// every such wait that ends calls the delegate, after the manager stopped
// waiting.
TEST_F(OptinManagerTest, AWaitBegunInTheStoreIsSeenAndEveryEndCallsTheDelegate) {
    struct Case {
        const char* name;
        std::function<void(platform::KeyValueStore&)> beginWait;
        std::function<void(OptinManager&)> endWait;
    };
    const auto answerBoth = [](OptinManager& manager) {
        manager.setOptinAccepted(Optin::userData, true);
        manager.setOptinAccepted(Optin::deviceStatus, true);
    };
    const auto stopWaiting = [](OptinManager& manager) { manager.setWaitForOptins(false); };
    const std::vector<Case> cases = {
        {"an answer taken back, answered again",
         [](platform::KeyValueStore& s) { s.remove(OptinManager::keyOptinUserData); }, answerBoth},
        {"an answer taken back, the wait turned off",
         [](platform::KeyValueStore& s) { s.remove(OptinManager::keyOptinUserData); }, stopWaiting},
        {"the store cleared, answered again", [](platform::KeyValueStore& s) { s.removeAll(); }, answerBoth},
        {"the store cleared, the wait turned off", [](platform::KeyValueStore& s) { s.removeAll(); }, stopWaiting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryKeyValueStores fresh;
        const auto standard = fresh.standard();
        OptinManager manager(standard);
        const auto counting = std::make_shared<CountingDelegate>();
        counting->manager = &manager;
        manager.registerOptinDelegate(counting);
        answerBoth(manager);
        ASSERT_EQ(counting->calls, 1);
        for (int round = 1; round <= 2; ++round) {
            c.beginWait(*standard);
            EXPECT_TRUE(manager.isWaitingForOptins());
            c.endWait(manager);
            EXPECT_FALSE(manager.isWaitingForOptins());
            EXPECT_EQ(counting->calls, 1 + round);
            answerBoth(manager);
            manager.setWaitForOptins(true); // both answered: no wait
        }
        EXPECT_EQ(counting->calls, 3);
        EXPECT_FALSE(counting->calledWhileWaiting);
    }
}

// Answers given at once on three threads, two of them slow to read the store:
// the one wait they end calls the delegate once.
TEST_F(OptinManagerTest, AnswersGivenAtOnceEndTheWaitOnce) {
    OptinManager manager(holdingStore);
    manager.registerOptinDelegate(delegate);
    Threads threads;
    Hold first(OptinManager::keyOptinDeviceStatus);
    Hold third(OptinManager::keyOptinDeviceStatus);
    threads.start(first, [&] { manager.setOptinAccepted(Optin::userData, true); });
    ASSERT_TRUE(first.waitUntilHeld());
    threads.start(third, [&] { manager.setOptinAccepted(Optin::deviceStatus, true); });
    ASSERT_TRUE(third.waitUntilHeld());
    manager.setOptinAccepted(Optin::deviceStatus, false);
    first.release();
    threads.threads[0].join();
    third.release();
    threads.threads[1].join();
    threads.threads.clear();
    EXPECT_FALSE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, 1);
}

// An earlier wait ended; one thread turns the wait on again and is slow to
// read the store while another gives the last answer. Whatever order the
// manager puts the two changes in, a wait it showed ends with a call.
TEST_F(OptinManagerTest, AWaitTurnedOnWhileTheLastAnswerIsGivenIsNeverMissed) {
    OptinManager manager(holdingStore);
    manager.registerOptinDelegate(delegate);
    manager.setOptinAccepted(Optin::deviceStatus, true);
    manager.setWaitForOptins(false);
    ASSERT_EQ(delegate->calls, 1);

    Threads threads;
    Hold slow(OptinManager::keyOptinUserData);
    threads.start(slow, [&] { manager.setWaitForOptins(true); });
    ASSERT_TRUE(slow.waitUntilHeld());
    const bool waitShown = manager.isWaitingForOptins();
    manager.setOptinAccepted(Optin::userData, true);
    slow.release();
    threads.threads[0].join();
    threads.threads.clear();
    EXPECT_FALSE(manager.isWaitingForOptins());
    EXPECT_EQ(delegate->calls, waitShown ? 2 : 1);
}

TEST_F(OptinManagerTest, SendingIsAuthorizedUntilTheHostSaysOtherwiseAndTheAnswerIsKept) {
    OptinManager manager(store);
    EXPECT_TRUE(manager.isSendingAuthorized());
    manager.setSendingAuthorized(false);
    EXPECT_FALSE(OptinManager(store).isSendingAuthorized());
    store->set(OptinManager::keyOptinUserData, std::int64_t{1}); // not a Boolean: no answer
    EXPECT_FALSE(manager.isOptinAccepted(Optin::userData));
}

} // namespace

} // namespace ORVANE_UNITY_ID
