#pragma once

#include "platform/TaskRunner.hpp"
#include "platform/sim/VirtualClock.hpp"

#include <cstddef>
#include <memory>
#include <optional>

namespace platform::sim {

// One deterministic scheduler behind every queue of the simulated world.
// Tasks run only when the world is driven (runUntilIdle, advance), on the
// driving thread, one at a time, ordered by due time then posting order.
// So tasks of one runner never overlap, and neither do tasks of two runners.
// Runners outlive the scheduler harmlessly: once it is gone, their posts are
// dropped and their sync blocks run on the calling thread.
// Posting a task allocates nothing of the scheduler's own once its storage
// has grown to the number of tasks that wait at once.
class Scheduler final : public TaskRunnerFactory {
public:
    explicit Scheduler(std::shared_ptr<VirtualClock> clock);
    // Drops the pending tasks (outside the scheduler's lock: what they hold
    // may post or destroy runners).
    ~Scheduler() override;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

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

    // The pending tasks and their lock, shared with the runners.
    class Core;

private:
    std::shared_ptr<VirtualClock> clock_;
    std::shared_ptr<Core> core_;
};

} // namespace platform::sim
