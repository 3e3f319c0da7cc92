#include "platform/linux/ThreadedTaskRunner.hpp"

#include "platform/ForkSafeMutex.hpp"
#include "platform/linux/LinuxLifetime.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <future>
#include <mutex>
#include <set>

namespace platform::linuxos {
namespace {

// One runSync call, held only by the task it posts, so that the caller learns
// the task's fate: running it answers true; destroying it unrun (a stopping
// runner drops its tasks) answers false. Either way the caller's task and its
// captures are released before the caller is.
class SyncCall {
public:
    explicit SyncCall(TaskRunner::Task task) : task_(std::move(task)) {}
    ~SyncCall() { finish(false); }
    SyncCall(const SyncCall&) = delete;
    SyncCall& operator=(const SyncCall&) = delete;

    std::future<bool> outcome() { return done_.get_future(); }
    void run() {
        task_();
        finish(true);
    }

private:
    void finish(bool ran) {
        if (finished_) return;
        finished_ = true;
        task_ = nullptr;
        done_.set_value(ran);
    }

    TaskRunner::Task task_;
    std::promise<bool> done_;
    bool finished_ = false;
};

} // namespace

struct ThreadedTaskRunner::State final : LinuxLifetime::Worker {
    struct Entry {
        std::chrono::steady_clock::time_point due;
        std::uint64_t sequence;
        mutable Task task;
        bool operator<(const Entry& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };

    Activity activity() override {
        std::lock_guard lock(mutex);
        return {nextSequence, running || (!tasks.empty() && tasks.begin()->due <= std::chrono::steady_clock::now())};
    }
    void stop() override {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
    }
    void dropQueued() override {
        std::set<Entry> dropped; // destroyed outside the lock: a task's captures may post
        std::lock_guard lock(mutex);
        if (stopping) dropped.swap(tasks);
    }
    bool waitUntilEnded(LinuxLifetime::Clock::time_point deadline) override {
        std::unique_lock lock(mutex);
        return done.wait_until(lock, deadline, [this] { return ended; });
    }
    // No thread runs it in the child: it drops what it is given, as a
    // stopped runner does.
    void onInherited() override { stopping = true; }

    // Made fork-safe by the runner (forkSafe_), which holds the state.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // Guarded by mutex.
    std::set<Entry> tasks;
    std::uint64_t nextSequence = 0;
    bool stopping = false;
    bool running = false;
    bool ended = false;
};

ThreadedTaskRunner::ThreadedTaskRunner(std::string label)
    : label_(std::move(label)), state_(std::make_shared<State>()), forkSafe_(state_->mutex, ForkRank::backend) {
    if (LinuxLifetime::exiting()) {
        // Made while the process exits: a runner without a thread, which
        // drops what it is given.
        state_->stopping = true;
        state_->ended = true;
        return;
    }
    LinuxLifetime::add(state_);
    worker_ = std::thread(&ThreadedTaskRunner::loop, state_);
}

ThreadedTaskRunner::~ThreadedTaskRunner() {
    if (state_->inherited()) {
        // Made by the parent of this child of fork(): its thread is not here,
        // and its condition variables may still count that thread's waits.
        // Left alone, queue and all.
        LinuxLifetime::forgetThreadOfParent(worker_);
        return;
    }
    state_->stop();
    state_->dropQueued();
    if (!worker_.joinable()) return;
    if (worker_.get_id() == std::this_thread::get_id()) {
        // Destroyed by one of our own tasks: the loop ends after it, and the
        // thread ends by itself, holding the state.
        worker_.detach();
    } else {
        // Even once an end step gave up on it: no task runs past its runner.
        worker_.join();
    }
}

void ThreadedTaskRunner::post(double delaySeconds, Task task) {
    // Longer delays (infinity included) wait this long: converting them to
    // clock ticks would overflow.
    constexpr double longestDelay = 1e9; // about 31 years
    auto due = std::chrono::steady_clock::now();
    if (delaySeconds > 0) {
        due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::min(delaySeconds, longestDelay)));
    }
    // Once the task is in, the worker may run it at once, and it may destroy
    // this runner: from the unlock on, only our own reference to the state
    // is used.
    const std::shared_ptr<State> state = state_;
    {
        std::lock_guard lock(state->mutex);
        // Stopped, or the parent's in a child of fork(): no thread runs it.
        if (state->stopping) return;
        state->tasks.insert(State::Entry{due, state->nextSequence++, std::move(task)});
    }
    state->wake.notify_one();
}

bool ThreadedTaskRunner::runSync(Task task) {
    auto call = std::make_shared<SyncCall>(std::move(task));
    auto outcome = call->outcome();
    post(0, [call = std::move(call)] { call->run(); });
    return outcome.get();
}

std::size_t ThreadedTaskRunner::queuedForTesting() const {
    std::lock_guard lock(state_->mutex);
    return state_->tasks.size();
}

void ThreadedTaskRunner::loop(std::shared_ptr<State> state) {
    state->enterThread();
    std::unique_lock lock(state->mutex);
    while (!state->stopping) {
        if (state->tasks.empty()) {
            state->wake.wait(lock);
            continue;
        }
        auto first = state->tasks.begin();
        // A copy: the wait reads it again on waking, when the entry may be gone.
        const auto due = first->due;
        if (due > std::chrono::steady_clock::now()) {
            state->wake.wait_until(lock, due);
            continue;
        }
        Task task = std::move(first->task);
        state->tasks.erase(first);
        state->running = true;
        lock.unlock();
        task();
        task = nullptr; // release what the task held before taking the lock again
        lock.lock();
        state->running = false;
    }
    state->ended = true;
    state->done.notify_all();
}

std::shared_ptr<TaskRunner> ThreadedTaskRunnerFactory::createSerialRunner(const std::string& label) {
    return std::make_shared<ThreadedTaskRunner>(label);
}

} // namespace platform::linuxos
