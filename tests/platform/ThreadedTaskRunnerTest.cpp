#include "platform/linux/ThreadedTaskRunner.hpp"

#include "support/RunDetached.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::linuxos::ThreadedTaskRunner;
using testsupport::runDetached;
using namespace std::chrono_literals;

// A generous bound for waits on other threads: past it, the test fails.
constexpr auto bound = 10s;

// Waits (bounded) until `done` answers true; whether it did.
template <typename Predicate>
bool waitUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Sets a promise when destroyed: tells that a task holding it was dropped.
struct DropSignal {
    explicit DropSignal(std::promise<void>& promise) : promise_(promise) {}
    DropSignal(const DropSignal&) = delete;
    ~DropSignal() { promise_.set_value(); }
    std::promise<void>& promise_;
};

// Whether `runner` drops a task posted now on the spot, as a stopping runner does.
bool dropsWhatIsPosted(ThreadedTaskRunner& runner) {
    struct Flag {
        explicit Flag(std::shared_ptr<std::atomic<bool>> released) : released_(std::move(released)) {}
        ~Flag() { *released_ = true; }
        std::shared_ptr<std::atomic<bool>> released_;
    };
    auto released = std::make_shared<std::atomic<bool>>(false);
    runner.post(0, [flag = std::make_shared<Flag>(released)] {});
    return released->load();
}

void pinTo(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

// Runs the calling thread on `cpu` alone, below every ordinary thread, until
// it is destroyed.
class ScopedLowestPriority {
public:
    explicit ScopedLowestPriority(int cpu) {
        sched_getaffinity(0, sizeof(affinity_), &affinity_);
        pinTo(cpu);
        nice_ = getpriority(PRIO_PROCESS, 0);
        setpriority(PRIO_PROCESS, 0, 19); // this thread alone, on Linux
    }
    ~ScopedLowestPriority() {
        setpriority(PRIO_PROCESS, 0, nice_);
        sched_setaffinity(0, sizeof(affinity_), &affinity_);
    }
    ScopedLowestPriority(const ScopedLowestPriority&) = delete;
    ScopedLowestPriority& operator=(const ScopedLowestPriority&) = delete;

private:
    cpu_set_t affinity_{};
    int nice_ = 0;
};

// A runner whose worker is held by a task until the test opens the gate, and
// which another thread destroys on request. The runner is reached through a
// raw pointer: it stays valid while its destructor waits for the held task.
// A call handed to another thread must have queued its task (or returned)
// before the gate opens on a runner being destroyed: the runner is freed then.
class HeldRunner {
public:
    HeldRunner() : runner_(std::make_unique<ThreadedTaskRunner>("t")), raw_(runner_.get()) {
        auto running = started_.get_future();
        raw_->post(0, [this, opened = gate_.get_future().share()] {
            started_.set_value();
            opened.wait();
        });
        held_ = running.wait_for(bound) == std::future_status::ready;
    }
    ~HeldRunner() {
        release();
        if (destroyer_.joinable()) destroyer_.join();
    }

    bool held() const { return held_; }
    ThreadedTaskRunner& runner() { return *raw_; }
    // Starts destroying the runner on another thread; it waits for the held task.
    void destroyElsewhere() {
        destroyer_ = std::thread([owned = std::move(runner_)]() mutable { owned.reset(); });
    }
    // Waits (bounded) until the destruction has begun: posts are dropped.
    bool waitUntilStopping() {
        return waitUntil([this] { return dropsWhatIsPosted(*raw_); });
    }
    // Waits (bounded) until `count` tasks wait behind the held one.
    bool waitUntilQueued(std::size_t count) {
        return waitUntil([this, count] { return raw_->queuedForTesting() >= count; });
    }
    void release() {
        if (!released_) gate_.set_value();
        released_ = true;
    }

private:
    std::promise<void> started_;
    std::promise<void> gate_;
    std::unique_ptr<ThreadedTaskRunner> runner_;
    ThreadedTaskRunner* raw_;
    std::thread destroyer_;
    bool held_ = false;
    bool released_ = false;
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
    EXPECT_TRUE(runner.runSync([&] { order.push_back(3); }));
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

TEST(ThreadedTaskRunnerTest, APostWhoseTaskDestroysTheRunnerAtOnceTouchesNothingOfItAfterward) {
    // The posting thread shares one CPU with the worker and yields to it at
    // every chance (the lowest priority): when the worker wakes (its timer fires) while
    // a post holds the runner's lock, it takes the CPU the moment the post
    // unlocks and runs the task just posted, which destroys the runner, before
    // the post returns. A post that touches the runner after unlocking reads
    // freed memory then (AddressSanitizer reports it).
    const int cpu = sched_getcpu();
    ASSERT_GE(cpu, 0);
    ScopedLowestPriority idle(cpu);
    constexpr int kRounds = 50;
    constexpr int kPostsAtMost = 1'000'000;
    for (int round = 0; round < kRounds; ++round) {
        struct Round {
            std::shared_ptr<ThreadedTaskRunner> runner;
            std::atomic<bool> armed{false};
            // The last task posted; -1 once a task has claimed the runner's
            // destruction. Only the task of the latest post may claim it, and
            // the poster claims each next post the same way: no post meets a
            // destroyed runner.
            std::atomic<int> turn{0};
        };
        auto shared = std::make_shared<Round>();
        shared->runner = std::make_shared<ThreadedTaskRunner>("t");
        ThreadedTaskRunner* raw = shared->runner.get();
        ASSERT_TRUE(raw->runSync([cpu] { pinTo(cpu); }));
        raw->post(200e-6, [shared] { shared->armed = true; });
        for (int i = 1;; ++i) {
            int previous = i - 1;
            if (!shared->turn.compare_exchange_strong(previous, i)) break; // destroyed
            if (i == kPostsAtMost) {
                ASSERT_TRUE(shared->turn.compare_exchange_strong(previous = i, -1));
                shared->runner.reset();
                break;
            }
            raw->post(0, [shared, i] {
                int mine = i;
                if (shared->armed && shared->turn.compare_exchange_strong(mine, -1)) shared->runner.reset();
            });
        }
    }
}

TEST(ThreadedTaskRunnerTest, RunSyncOntoAStoppingRunnerAnswersFalseWithoutRunningTheTask) {
    HeldRunner held;
    ASSERT_TRUE(held.held());
    held.destroyElsewhere();
    ASSERT_TRUE(held.waitUntilStopping());
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto answer = runDetached([&runner = held.runner(), ran] { return runner.runSync([ran] { *ran = true; }); });
    ASSERT_EQ(answer.wait_for(bound), std::future_status::ready) << "runSync waits for a task that was dropped";
    EXPECT_FALSE(answer.get());
    held.release();
    EXPECT_FALSE(ran->load());
}

TEST(ThreadedTaskRunnerTest, RunSyncWaitingWhileTheRunnerIsDestroyedAnswersFalse) {
    HeldRunner held;
    ASSERT_TRUE(held.held());
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto answer = runDetached([&runner = held.runner(), ran] { return runner.runSync([ran] { *ran = true; }); });
    // Its task queued behind the held one, the call touches the runner no
    // more: only then does the destruction begin. The task must not run, and
    // the call must return.
    ASSERT_TRUE(held.waitUntilQueued(1)) << "runSync never queued its task";
    held.destroyElsewhere();
    ASSERT_TRUE(held.waitUntilStopping());
    held.release();
    ASSERT_EQ(answer.wait_for(bound), std::future_status::ready) << "runSync waits for a task that was dropped";
    EXPECT_FALSE(answer.get());
    EXPECT_FALSE(ran->load());
}

} // namespace

} // namespace ORVANE_UNITY_ID
