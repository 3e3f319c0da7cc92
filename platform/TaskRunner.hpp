#pragma once

#include "platform/Task.hpp"

#include <memory>
#include <string>

namespace platform {

// An executor for one serial queue of the kit. The platform provides one per
// queue label; orvane::DispatchQueue builds its guarantees on top of it.
//
// Guarantees every implementation gives:
//  1. Tasks of one runner never overlap.
//  2. Tasks of equal due time run in posting order.
//  3. A task never runs before its delay has elapsed.
//  4. post() never runs the task on the spot.
class TaskRunner {
public:
    using Task = platform::Task;
    virtual ~TaskRunner() = default;

    // Queues `task` to run `delaySeconds` from now (0 or less: as soon as possible).
    // Thread-safe.
    virtual void post(double delaySeconds, Task task) = 0;

    // Runs `task` on this runner after the tasks already due on it, and returns
    // true once it has run. A runner that is stopping drops `task` as it drops
    // its other tasks: runSync then returns false, without running it, as soon
    // as the task is dropped (a caller already waiting included). Thread-safe.
    // REQUIRES: the caller is not running on this runner (orvane::DispatchQueue
    // runs such calls inline itself).
    virtual bool runSync(Task task) = 0;

    virtual const std::string& label() const = 0;
};

// Makes the runners behind the kit's queues.
class TaskRunnerFactory {
public:
    virtual ~TaskRunnerFactory() = default;
    // A new serial runner. Thread-safe.
    virtual std::shared_ptr<TaskRunner> createSerialRunner(const std::string& label) = 0;
};

} // namespace platform
