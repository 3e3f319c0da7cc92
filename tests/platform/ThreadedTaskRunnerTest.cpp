#include "platform/linux/ThreadedTaskRunner.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <limits>
#include <memory>
#include <vector>

namespace {

using platform::linuxos::ThreadedTaskRunner;

// Sets a promise when destroyed: tells that a task holding it was dropped.
struct DropSignal {
    explicit DropSignal(std::promise<void>& promise) : promise_(promise) {}
    DropSignal(const DropSignal&) = delete;
    ~DropSignal() { promise_.set_value(); }
    std::promise<void>& promise_;
};

TEST(ThreadedTaskRunnerTest, TasksDueNowRunInPostingOrderWhileDelayedOnesWait) {
    std::atomic<bool> delayedRan{false};
    std::vector<int> order; // touched only on the runner
    ThreadedTaskRunner runner("t");
    runner.post(3600, [&] { delayedRan = true; });
    runner.post(std::numeric_limits<double>::infinity(), [&] { delayedRan = true; });
    runner.post(1e300, [&] { delayedRan = true; });
    runner.post(0, [&] { order.push_back(1); });
    runner.post(-1, [&] { order.push_back(2); });
    runner.runSync([&] { order.push_back(3); });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(delayedRan.load());
}

TEST(ThreadedTaskRunnerTest, DestroyingARunnerThatWaitsForADelayedTaskDropsIt) {
    // The worker is waiting for the delayed task's due time when the runner
    // goes: it must not read the dropped task as it wakes (AddressSanitizer
    // reports it when it does).
    for (int i = 0; i < 50; ++i) {
        std::atomic<bool> ran{false};
        auto runner = std::make_unique<ThreadedTaskRunner>("t");
        runner->post(3600, [&ran] { ran = true; });
        runner->runSync([] {});
        runner.reset();
        EXPECT_FALSE(ran.load());
    }
}

TEST(ThreadedTaskRunnerTest, ARunnerDestroyedByItsOwnTaskDropsTheRestWithoutDeadlock) {
    std::promise<void> dropped;
    auto droppedFuture = dropped.get_future();
    std::atomic<bool> laterRan{false};
    {
        auto runner = std::make_shared<ThreadedTaskRunner>("t");
        std::promise<void> gate;
        auto opened = gate.get_future().share();
        // The first task holds the last reference to the runner once the gate opens.
        runner->post(0, [opened, self = runner] { opened.wait(); });
        runner->post(0, [&laterRan, signal = std::make_shared<DropSignal>(dropped)] { laterRan = true; });
        runner.reset();
        gate.set_value();
    }
    droppedFuture.wait();
    EXPECT_FALSE(laterRan.load());
}

} // namespace
