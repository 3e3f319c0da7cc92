#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::TaskRunner;

// What ran, and at which world time.
using Log = std::vector<std::pair<int, double>>;

// The scheduler's ordering, written the plain way: every pending task in one
// list, run by due time then posting order.
class Model {
public:
    void post(int runner, double delay, int id) {
        tasks_.push_back({now_ + (delay > 0 ? delay : 0.0), sequence_++, runner, id, !(delay > 0)});
    }
    // A sync block on `runner`: its due tasks posted before, then the block.
    void sync(int runner, int id) {
        runDue(now_, [&](const Pending& task) { return task.runner == runner && task.sequence < sequence_; });
        log_.emplace_back(id, now_);
    }
    void drop(int runner) {
        std::erase_if(tasks_, [&](const Pending& task) { return task.runner == runner; });
    }
    void advance(double seconds) {
        const double target = now_ + seconds;
        runDue(target, [](const Pending&) { return true; });
        now_ = target;
    }
    std::size_t pending() const { return tasks_.size(); }
    std::size_t pendingImmediate() const {
        return std::count_if(tasks_.begin(), tasks_.end(), [](const Pending& task) { return task.immediate; });
    }
    std::optional<double> nextDue() const {
        if (tasks_.empty()) return std::nullopt;
        return std::min_element(tasks_.begin(), tasks_.end())->due;
    }
    const Log& log() const { return log_; }

private:
    struct Pending {
        double due;
        std::uint64_t sequence;
        int runner;
        int id;
        bool immediate;
        bool operator<(const Pending& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };
    template <typename Wanted>
    void runDue(double until, Wanted wanted) {
        std::vector<Pending> due;
        std::erase_if(tasks_, [&](const Pending& task) {
            if (task.due > until || !wanted(task)) return false;
            due.push_back(task);
            return true;
        });
        std::sort(due.begin(), due.end());
        for (const auto& task : due) {
            now_ = std::max(now_, task.due);
            log_.emplace_back(task.id, now_);
        }
    }

    std::vector<Pending> tasks_;
    std::uint64_t sequence_ = 0;
    double now_ = 0;
    Log log_;
};

// A long random mix of posts (most without delay, and hundreds wait at once),
// sync blocks that take tasks out of the middle, runners dropped with their
// tasks, and runs: the scheduler runs exactly what the plain model runs, in
// the same order and at the same times, and agrees on what is pending.
TEST(SchedulerTest, RunsWhatAPlainSortedListRunsUnderARandomMixOfCalls) {
    platform::sim::World world;
    auto& scheduler = world.scheduler();
    Model model;
    Log log;
    constexpr int runnerCount = 3;
    std::vector<std::shared_ptr<TaskRunner>> runners;
    std::vector<int> runnerIds; // the model's name for each slot's current runner
    int nextRunnerId = 0;
    for (int r = 0; r < runnerCount; ++r) {
        runners.push_back(scheduler.createSerialRunner("r" + std::to_string(r)));
        runnerIds.push_back(nextRunnerId++);
    }
    const double delays[] = {0, 0, 0, 0, 0, -1, 0.5, 1.0, 1.0, 2.5};

    std::mt19937 random(20260101);
    int nextId = 0;
    std::size_t mostPending = 0;
    for (int step = 0; step < 20000; ++step) {
        const int r = static_cast<int>(random() % runnerCount);
        const unsigned what = random() % 1000;
        const int id = nextId++;
        // Cumulative shares (per mille) of post, sync, drop, run and advance:
        // phases that mostly post, so that hundreds of tasks wait, alternate
        // with phases that run them.
        static constexpr unsigned filling[] = {990, 995, 997, 998, 999};
        static constexpr unsigned mixing[] = {850, 900, 920, 930, 940};
        const unsigned* share = (step / 2000) % 2 == 0 ? filling : mixing;
        if (what < share[0]) {
            const double delay = delays[random() % std::size(delays)];
            runners[r]->post(delay, [&log, &world, id] { log.emplace_back(id, world.elapsed()); });
            model.post(runnerIds[r], delay, id);
        } else if (what < share[1]) {
            EXPECT_TRUE(runners[r]->runSync([&log, &world, id] { log.emplace_back(id, world.elapsed()); }));
            model.sync(runnerIds[r], id);
        } else if (what < share[2]) {
            runners[r] = scheduler.createSerialRunner("r" + std::to_string(r));
            model.drop(runnerIds[r]);
            runnerIds[r] = nextRunnerId++;
        } else if (what < share[3]) {
            world.runUntilIdle();
            model.advance(0);
        } else if (what < share[4]) {
            world.advance(0.75);
            model.advance(0.75);
        }
        ASSERT_EQ(world.pendingTaskCount(), model.pending()) << "step " << step;
        ASSERT_EQ(world.nextDueTime(), model.nextDue()) << "step " << step;
        mostPending = std::max(mostPending, model.pendingImmediate());
    }
    EXPECT_GT(mostPending, 128u) << "the mix should keep hundreds of tasks waiting";
    world.advance(10);
    model.advance(10);
    EXPECT_EQ(world.pendingTaskCount(), 0u);
    EXPECT_EQ(log, model.log());
}

// A task that comes due while the world advances runs before a task posted
// without delay from an earlier task of that instant; a sync block there first
// runs its queue's due work of both kinds, in posting order.
TEST(SchedulerTest, DelayedAndImmediateTasksOfOneInstantRunInPostingOrder) {
    platform::sim::World world;
    auto& scheduler = world.scheduler();
    auto a = scheduler.createSerialRunner("a");
    auto b = scheduler.createSerialRunner("b");
    std::vector<std::string> order;
    b->post(1.0, [&] {
        a->post(0, [&] { order.push_back("a immediate"); });
        b->post(0, [&] { order.push_back("b immediate"); });
        a->runSync([&] { order.push_back("a sync"); });
    });
    a->post(1.0, [&] { order.push_back("a delayed"); });
    b->post(1.0, [&] { order.push_back("b delayed"); });
    world.advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"a delayed", "a immediate", "a sync", "b delayed", "b immediate"}));
}

} // namespace

} // namespace ORVANE_UNITY_ID
