#pragma once

#include "platform/ForkSafeMutex.hpp"
#include "platform/TaskRunner.hpp"

#include <cstddef>
#include <memory>
#include <thread>

namespace platform::linuxos {

// A serial runner backed by one worker thread, with delays on the steady clock.
// Destroying it stops the thread and waits for the task it is running (at the
// process's exit too: a runner of the application's own, destroyed then,
// holds the exit until its task returns); tasks not yet run are dropped, and
// a runSync whose task is dropped answers false. It may be destroyed from one
// of its own tasks, the task that a post() not yet returned has just queued
// included: then it does not wait. No task runs past its runner's destruction.
// The thread is one of LinuxLifetime's: shutdownServices() and the process's
// exit stop it (a runner made once the process exits starts none and drops
// what it is given); a runner stopped that way drops what it is given too.
// In a child made by fork(), a runner of the parent has no thread: it drops
// what it is given (a runSync answers false at once), and its destruction
// neither stops nor joins anything.
class ThreadedTaskRunner final : public TaskRunner {
public:
    explicit ThreadedTaskRunner(std::string label);
    ~ThreadedTaskRunner() override;

    void post(double delaySeconds, Task task) override;
    bool runSync(Task task) override;
    const std::string& label() const override { return label_; }

    // How many tasks wait in the queue (delayed ones included; the one
    // running is not). Only reads: for tests, which cannot otherwise tell
    // that a call made on another thread has queued its task.
    std::size_t queuedForTesting() const;

private:
    struct State;
    static void loop(std::shared_ptr<State> state);

    const std::string label_;
    // Shared with the worker, which may outlive this object by one task.
    std::shared_ptr<State> state_;
    // The state's lock, taken around fork() while this runner lives (kept
    // here: the state lies on the queue's hot path). Once the runner is
    // gone, nothing of the child reaches the state.
    ForkSafeRegistration forkSafe_;
    std::thread worker_;
};

class ThreadedTaskRunnerFactory final : public TaskRunnerFactory {
public:
    std::shared_ptr<TaskRunner> createSerialRunner(const std::string& label) override;
};

} // namespace platform::linuxos
