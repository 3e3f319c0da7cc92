/*
 * Tests of DispatchQueue on the simulated platform::sim::World, where queued work runs only when
 * the test calls runUntilIdle, advance or runNext against a virtual clock. The fixture's World is
 * built before each test body and destroyed after its locals, so queues made in the body are
 * driven by it. sync on a queue that is already current runs its block inline; otherwise it first
 * drains the work already due on that queue, and nothing else. A runner that drops every task and
 * the Linux ThreadedTaskRunner check the same contract under refusal and under real threads.
 */
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::DispatchQueue;
using orvane::DispatchQueueUtils;

class DispatchQueueTest : public ::testing::Test {
protected:
    // Declared in the fixture so it outlives every queue the test body creates as a local.
    platform::sim::World world;
};

// A nested sync that waited for its own queue would deadlock. The order 1, 2, 3 shows the inner
// block ran inline in the middle of the outer one, and isCurrent is false again once the outer
// sync returns.
TEST_F(DispatchQueueTest, SyncFromInsideTheSameQueueRunsInline) {
    auto queue = DispatchQueue::create("q");
    std::vector<int> order;
    queue->sync([&] {
        order.push_back(1);
        queue->sync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(queue->isCurrent());
}

TEST_F(DispatchQueueTest, SyncFromAsyncWorkOfTheSameQueueRunsInline) {
    auto queue = DispatchQueue::create("q");
    bool ran = false;
    // The block runs only when runUntilIdle drives the world; the queue is current there, so the
    // nested sync runs inline and sees isCurrent true.
    queue->async([&] { queue->sync([&] { ran = queue->isCurrent(); }); });
    world.runUntilIdle();
    EXPECT_TRUE(ran);
}

TEST_F(DispatchQueueTest, AsyncNeverRunsOnTheSpotAndKeepsOrder) {
    auto queue = DispatchQueue::create("q");
    std::vector<int> order;
    // i is captured by value so each block records its own index.
    for (int i = 0; i < 5; ++i) queue->async([&order, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty());
    // runUntilIdle answers how many tasks it ran, five here.
    EXPECT_EQ(world.runUntilIdle(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DispatchQueueTest, SyncWaitsForWorkAlreadyDueOnTheQueue) {
    auto queue = DispatchQueue::create("q");
    auto other = DispatchQueue::create("other");
    std::vector<std::string> order;
    queue->async([&] { order.push_back("queued"); });
    other->async([&] { order.push_back("other"); });
    queue->asyncAfter(1.0, [&] { order.push_back("later"); });
    // sync drains q's due work ("queued") before its block, but leaves other's due work and q's
    // delayed work alone; both run only when advance passes 1.0, as other then later.
    EXPECT_TRUE(queue->sync([&] { order.push_back("sync"); }));
    EXPECT_EQ(order, (std::vector<std::string>{"queued", "sync"}));
    world.advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"queued", "sync", "other", "later"}));
}

TEST_F(DispatchQueueTest, AsyncAfterRunsInDueOrderAtItsVirtualTimeAndNotBefore) {
    auto queue = DispatchQueue::create("q");
    std::vector<std::pair<std::string, double>> runs;
    // Each block returned keeps its own copy of name and records the virtual time at which it
    // actually runs.
    auto record = [&](std::string name) { return [&, name] { runs.emplace_back(name, world.elapsed()); }; };
    queue->asyncAfter(2.0, record("b"));
    queue->asyncAfter(1.0, record("a"));
    queue->asyncAfter(2.0, record("c")); // equal delay: posting order

    // 0.999 stops just short of the earliest due time, so nothing runs yet and nextDueTime still
    // reports 1.0.
    world.advance(0.999);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(world.nextDueTime(), 1.0);
    world.advance(0.001);
    ASSERT_EQ(runs.size(), 1u);
    // From 1.0, advancing by 5.0 runs b and c at 2.0 in posting order, yet leaves the clock at 6.0
    // rather than at the last due time.
    world.advance(5.0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], std::make_pair(std::string("a"), 1.0));
    EXPECT_EQ(runs[1], std::make_pair(std::string("b"), 2.0));
    EXPECT_EQ(runs[2], std::make_pair(std::string("c"), 2.0));
    EXPECT_DOUBLE_EQ(world.elapsed(), 6.0);
}

TEST_F(DispatchQueueTest, RunNextJumpsToTheNextDueTimeAndRunsWhatIsDueThen) {
    auto queue = DispatchQueue::create("q");
    std::vector<std::pair<int, double>> runs;
    queue->asyncAfter(3.0, [&] { runs.emplace_back(3, world.elapsed()); });
    queue->asyncAfter(1.0, [&] { runs.emplace_back(1, world.elapsed()); });
    queue->asyncAfter(1.0, [&] { runs.emplace_back(2, world.elapsed()); });
    EXPECT_EQ(world.pendingTaskCount(), 3u);
    // runNext jumps to the earliest due time, 1.0, and runs both blocks due then in posting order;
    // the third call finds nothing, answers false and leaves the clock at 3.0.
    EXPECT_TRUE(world.runNext());
    EXPECT_EQ(runs, (std::vector<std::pair<int, double>>{{1, 1.0}, {2, 1.0}}));
    EXPECT_TRUE(world.runNext());
    EXPECT_EQ(runs.back(), std::make_pair(3, 3.0));
    EXPECT_FALSE(world.runNext());
    EXPECT_DOUBLE_EQ(world.elapsed(), 3.0);
    EXPECT_EQ(world.pendingTaskCount(), 0u);
}

TEST_F(DispatchQueueTest, CancelledWorkItemNeverRuns) {
    auto queue = DispatchQueue::create("q");
    bool ran = false;
    auto item = queue->asyncAfter(0.1, [&] { ran = true; });
    item->cancel();
    world.advance(1.0);
    EXPECT_FALSE(ran);

    // A work item built directly and posted with async is also suppressed when cancelled before
    // the world runs it.
    auto immediate = std::make_shared<orvane::DispatchWorkItem>([&] { ran = true; });
    queue->async(immediate);
    immediate->cancel();
    world.runUntilIdle();
    EXPECT_FALSE(ran);
}

TEST_F(DispatchQueueTest, DestroyingAQueueDropsItsPendingWork) {
    bool ran = false;
    {
        auto queue = DispatchQueue::create("q");
        queue->asyncAfter(1.0, [&] { ran = true; });
    }
    // Destroying the queue removes its delayed task from the world, not merely skipping it later.
    EXPECT_EQ(world.pendingTaskCount(), 0u);
    world.advance(2.0);
    EXPECT_FALSE(ran);
}

TEST_F(DispatchQueueTest, AsyncWorkRunBeforeASyncBlockDoesNotRunForTheCaller) {
    auto a = DispatchQueue::create("a");
    auto b = DispatchQueue::create("b");
    bool aCurrentInB = true;
    bool bCurrentInSync = false;
    b->async([&] { aCurrentInB = a->isCurrent(); });
    // b's queued block is drained by b->sync inside a's block, yet it runs with only b current;
    // the sync block itself sees both a and b current.
    a->sync([&] { b->sync([&] { bCurrentInSync = a->isCurrent() && b->isCurrent(); }); });
    EXPECT_FALSE(aCurrentInB) << "b's queued work ran first, but not as a's";
    EXPECT_TRUE(bCurrentInSync);
}

TEST(DispatchQueueAfterWorldTest, SyncStillRunsTheBlockOnceTheWorldIsGone) {
    std::shared_ptr<DispatchQueue> queue;
    {
        platform::sim::World world;
        queue = DispatchQueue::create("q");
    }
    bool ran = false;
    queue->async([&] { ran = true; });
    EXPECT_EQ(queue->syncResult([] { return 7; }), 7);
    EXPECT_FALSE(ran) << "nothing drives async work any more";
}

TEST_F(DispatchQueueTest, SharedQueuesAreStablePerWorldAndRebuiltForANewOne) {
    // Repeated calls answer the same queue within one world, and each kind has its own queue; a
    // nested World gets a fresh set, and its main() is driven by that inner world.
    auto interactive = DispatchQueueUtils::userInteractive();
    EXPECT_EQ(interactive, DispatchQueueUtils::userInteractive());
    EXPECT_NE(interactive, DispatchQueueUtils::userInitiated());
    EXPECT_NE(interactive, DispatchQueueUtils::main());
    {
        platform::sim::World inner;
        EXPECT_NE(interactive, DispatchQueueUtils::userInteractive());
        bool ran = false;
        DispatchQueueUtils::main()->async([&] { ran = true; });
        inner.runUntilIdle();
        EXPECT_TRUE(ran);
    }
}

TEST_F(DispatchQueueTest, SyncResultAnswersTheBlocksValue) {
    auto queue = DispatchQueue::create("q");
    EXPECT_EQ(queue->syncResult([] { return 42; }), 42);
}

// A stopping runner: it drops whatever it is given.
class StoppingRunner final : public platform::TaskRunner {
public:
    void post(double, Task) override {}
    // Answering false without running the task is what makes sync report that its block did not
    // run.
    bool runSync(Task) override { return false; }
    const std::string& label() const override { return label_; }

private:
    const std::string label_ = "stopping";
};

TEST(DispatchQueueOnAStoppingRunnerTest, SyncSaysTheBlockDidNotRunAndSyncResultAnswersAValueInitialisedResult) {
    DispatchQueue queue("stopping", std::make_shared<StoppingRunner>());
    bool ran = false;
    // With the runner refusing, sync answers false and syncResult answers a value-initialised
    // result: 0, an empty string, an empty vector, a null shared_ptr.
    EXPECT_FALSE(queue.sync([&] { ran = true; }));
    EXPECT_EQ(queue.syncResult([&] {
        ran = true;
        return 7;
    }),
              0);
    EXPECT_EQ(queue.syncResult([&] {
        ran = true;
        return std::string("text");
    }),
              "");
    EXPECT_EQ(queue.syncResult([&] {
        ran = true;
        return std::vector<int>{1};
    }),
              std::vector<int>{});
    EXPECT_EQ(queue.syncResult([&] {
        ran = true;
        return std::make_shared<int>(1);
    }),
              nullptr);
    EXPECT_FALSE(ran);
}

// The threaded executor behind the Linux queues gives the same guarantees.
TEST(ThreadedDispatchQueueTest, WorkOnOneQueueNeverOverlapsAndSyncReentryDoesNotDeadlock) {
    DispatchQueue queue("threaded", std::make_shared<platform::linuxos::ThreadedTaskRunner>("threaded"));
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    int total = 0; // touched only on the queue
    std::vector<std::thread> posters;
    // Four threads post 200 blocks each, 800 in all; inside counts blocks running at once, so any
    // overlap raises overlaps.
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                queue.async([&] {
                    if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                    ++total;
                    inside.fetch_sub(1);
                });
            }
        });
    }
    // Joining first ensures all 800 blocks are posted; the outer sync then waits for them, and the
    // nested sync on the same queue runs inline instead of deadlocking.
    for (auto& poster : posters) poster.join();
    int seen = 0;
    EXPECT_TRUE(queue.sync([&] { EXPECT_TRUE(queue.sync([&] { seen = total; })); }));
    EXPECT_EQ(seen, 800);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(ThreadedDispatchQueueTest, ItemCancelledBeforeItsTurnNeverRuns) {
    DispatchQueue queue("threaded", std::make_shared<platform::linuxos::ThreadedTaskRunner>("threaded"));
    std::promise<void> gate;
    // This block holds the queue's thread until the gate opens, so the zero-delay item is still
    // waiting when it is cancelled.
    queue.async([opened = gate.get_future().share()] { opened.wait(); }); // holds the queue
    std::atomic<bool> ran{false};
    auto item = queue.asyncAfter(0, [&] { ran = true; });
    item->cancel();
    gate.set_value();
    // An empty sync returns only after all earlier work, so a cancelled item that was going to run
    // would have run by now.
    queue.sync([] {});
    EXPECT_FALSE(ran.load());
}

TEST(ThreadedDispatchQueueTest, ASyncBlockMaySyncBackOntoTheQueueThatWaitsForIt) {
    DispatchQueue a("a", std::make_shared<platform::linuxos::ThreadedTaskRunner>("a"));
    DispatchQueue b("b", std::make_shared<platform::linuxos::ThreadedTaskRunner>("b"));
    bool innerRan = false;
    bool bothCurrent = false;
    std::atomic<bool> aCurrentInAsync{true};
    // a's block syncs onto b, whose block syncs back onto a; a is current along that chain, so the
    // inner a.sync runs inline rather than waiting on a's thread, which is blocked in b.sync.
    a.async([&] {
        b.sync([&] {
            a.sync([&] {
                innerRan = true;
                bothCurrent = a.isCurrent() && b.isCurrent();
            });
            b.async([&] { aCurrentInAsync = a.isCurrent(); }); // runs later, for no caller
        });
    });
    // Each empty sync waits for its queue's earlier work, including b's async posted from inside
    // the chain.
    a.sync([] {});
    b.sync([] {});
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(bothCurrent);
    // b's async block runs for no caller, so a is not current there although it was posted from
    // inside a's chain.
    EXPECT_FALSE(aCurrentInAsync.load());
    EXPECT_FALSE(a.isCurrent());
}

} // namespace

} // namespace ORVANE_UNITY_ID
