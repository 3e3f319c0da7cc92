#pragma once

#include "platform/TaskRunner.hpp"
#include "platform/sim/VirtualClock.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace platform::sim {

// One deterministic scheduler behind every queue of the simulated world.
// Tasks run only when the world is driven (runUntilIdle, advance), on the
// driving thread, one at a time, ordered by due time then posting order.
// So tasks of one runner never overlap, and neither do tasks of two runners.
// Runners outlive the scheduler harmlessly: once it is gone, their posts are
// dropped and their sync blocks run on the calling thread.
class Scheduler final : public TaskRunnerFactory, public std::enable_shared_from_this<Scheduler> {
public:
    explicit Scheduler(std::shared_ptr<VirtualClock> clock);

    std::shared_ptr<TaskRunner> createSerialRunner(const std::string& label) override;

    // Runs every task that is due now, including those that running tasks post
    // without delay. The clock does not move. Answers the number of tasks run.
    std::size_t runUntilIdle();

    // Moves the clock forward by `seconds`, running each task when the clock
    // reaches its due time, in order; ends with the clock at now + seconds and
    // every task due by then run.
    std::size_t advance(double seconds);

    // Advances to the next due task and runs what is due then; answers false
    // when nothing is pending.
    bool runNext();

    std::size_t pendingTaskCount() const;
    // Elapsed time (world seconds) of the earliest pending task, or none.
    std::optional<double> nextDueTime() const;

    // Used by the runners.
    void post(std::uint64_t runnerId, double delaySeconds, TaskRunner::Task task);
    // Runs the tasks of `runnerId` that are due and were posted before this
    // call, then `task`, on the calling thread.
    void runSync(std::uint64_t runnerId, TaskRunner::Task task);
    // Drops the pending tasks of a runner that is being destroyed.
    void dropRunner(std::uint64_t runnerId);

private:
    struct Entry {
        double due;
        std::uint64_t sequence;
        std::uint64_t runnerId;
        mutable TaskRunner::Task task;
        bool operator<(const Entry& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };

    // Removes and answers the first due task (of `runnerId` when given, posted
    // before `sequenceLimit`), or none.
    std::optional<TaskRunner::Task> takeDue(double now, std::optional<std::uint64_t> runnerId,
                                            std::uint64_t sequenceLimit);

    std::shared_ptr<VirtualClock> clock_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    std::set<Entry> tasks_;
    std::uint64_t nextSequence_ = 0;
    std::uint64_t nextRunnerId_ = 1;
};

} // namespace platform::sim
