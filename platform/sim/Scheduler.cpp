#include "platform/sim/Scheduler.hpp"

#include <cstdint>
#include <limits>
#include <memory_resource>
#include <mutex>
#include <set>
#include <vector>

namespace platform::sim {

class Scheduler::Core {
public:
    explicit Core(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) {}

    std::uint64_t newRunnerId() {
        std::lock_guard lock(mutex_);
        return nextRunnerId_++;
    }

    // Queues `task`; once the scheduler is gone, leaves it with the caller,
    // who drops it.
    void post(std::uint64_t runnerId, double delaySeconds, Task&& task) {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        const double now = clock_->elapsed();
        if (delaySeconds > 0) {
            delayed_.insert(Entry{now + delaySeconds, nextSequence_++, runnerId, true, std::move(task)});
        } else {
            pushReady(Entry{now, nextSequence_++, runnerId, true, std::move(task)});
        }
    }

    // Runs the tasks of `runnerId` that are due and were posted before this
    // call, then `task`, on the calling thread. Once the scheduler is gone,
    // nothing else runs: `task` still does.
    void runSync(std::uint64_t runnerId, Task&& task) {
        std::uint64_t limit;
        bool open;
        {
            std::lock_guard lock(mutex_);
            limit = nextSequence_;
            open = !closed_;
        }
        // A serial queue finishes the work already due on it before a sync block.
        Task earlier;
        while (open && takeDue(runnerId, limit, earlier)) {
            earlier();
            earlier = nullptr; // what it held goes before the next task runs
        }
        task();
    }

    // Moves the first due task (of `runnerId` when given, posted before
    // `sequenceLimit`) into `task` and removes it; false when there is none.
    bool takeDue(std::optional<std::uint64_t> runnerId, std::uint64_t sequenceLimit, Task& task) {
        const auto wanted = [&](const Entry& entry) {
            return !runnerId || (entry.runnerId == *runnerId && entry.sequence < sequenceLimit);
        };
        std::lock_guard lock(mutex_);
        const double now = clock_->elapsed();
        // The first candidate of each kind; the earlier of the two goes.
        Entry* ready = nullptr;
        for (std::size_t i = 0; i < readyCount_; ++i) {
            Entry& entry = readyAt(i);
            if (entry.due > now) break;
            if (entry.pending && wanted(entry)) {
                ready = &entry;
                break;
            }
        }
        auto delayed = delayed_.begin();
        while (delayed != delayed_.end() && delayed->due <= now && !wanted(*delayed)) ++delayed;
        if (delayed != delayed_.end() && delayed->due > now) delayed = delayed_.end();

        if (ready && (delayed == delayed_.end() || *ready < *delayed)) {
            task = std::move(ready->task);
            ready->pending = false;
            --readyPending_;
            trimReady();
            return true;
        }
        if (delayed != delayed_.end()) {
            task = std::move(delayed->task);
            delayed_.erase(delayed);
            return true;
        }
        return false;
    }

    // Drops the pending tasks of a runner that is being destroyed.
    void dropRunner(std::uint64_t runnerId) {
        std::vector<Task> dropped; // destroyed outside the lock
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < readyCount_; ++i) {
            Entry& entry = readyAt(i);
            if (entry.pending && entry.runnerId == runnerId) {
                dropped.push_back(std::move(entry.task));
                entry.pending = false;
                --readyPending_;
            }
        }
        trimReady();
        for (auto it = delayed_.begin(); it != delayed_.end();) {
            if (it->runnerId == runnerId) {
                dropped.push_back(std::move(it->task));
                it = delayed_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The scheduler is gone: drops every pending task and every later post.
    // The tasks are destroyed outside the lock; from here on nothing else
    // touches the node pool.
    void close() {
        std::vector<Entry> ready;
        std::pmr::set<Entry> delayed{&delayedNodes_};
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            ready.swap(ready_);
            delayed.swap(delayed_);
            readyFront_ = readyCount_ = readyPending_ = 0;
        }
    }

    std::size_t pendingCount() const {
        std::lock_guard lock(mutex_);
        return readyPending_ + delayed_.size();
    }

    std::optional<double> nextDueTime() const {
        std::lock_guard lock(mutex_);
        // After trimming, the ring's front entry is pending whenever one is.
        std::optional<double> next;
        if (readyPending_ > 0) next = ready_[readyFront_].due;
        if (!delayed_.empty() && (!next || delayed_.begin()->due < *next)) next = delayed_.begin()->due;
        return next;
    }

private:
    struct Entry {
        double due = 0;
        std::uint64_t sequence = 0;
        std::uint64_t runnerId = 0;
        // False once the task was taken out of the middle of the ready ring.
        bool pending = true;
        mutable Task task;
        bool operator<(const Entry& other) const {
            return due != other.due ? due < other.due : sequence < other.sequence;
        }
    };

    void pushReady(Entry&& entry) {
        if (readyCount_ == ready_.size()) {
            std::vector<Entry> larger(ready_.empty() ? 64 : 2 * ready_.size());
            for (std::size_t i = 0; i < readyCount_; ++i) larger[i] = std::move(readyAt(i));
            ready_.swap(larger);
            readyFront_ = 0;
        }
        readyAt(readyCount_) = std::move(entry);
        ++readyCount_;
        ++readyPending_;
    }
    // The i-th entry of the ring from its front.
    Entry& readyAt(std::size_t i) { return ready_[(readyFront_ + i) & (ready_.size() - 1)]; }
    // Drops the entries at the ring's front that are no longer pending.
    void trimReady() {
        while (readyCount_ > 0 && !ready_[readyFront_].pending) {
            readyFront_ = (readyFront_ + 1) & (ready_.size() - 1);
            --readyCount_;
        }
    }

    const std::shared_ptr<VirtualClock> clock_;
    mutable std::mutex mutex_;
    // Guarded by mutex_:
    // Tasks posted without delay, in posting order, which is also due order
    // (the clock never goes back): a ring over ready_, whose size is a power
    // of two, readyCount_ entries from readyFront_ on. A task taken out of the
    // middle (a sync block's earlier work, a dropped runner) leaves an entry
    // that is no longer pending until it reaches the front. The ring's slots
    // are reused, so a steady flow of posts allocates nothing.
    std::vector<Entry> ready_;
    std::size_t readyFront_ = 0;
    std::size_t readyCount_ = 0;
    std::size_t readyPending_ = 0;
    // Tasks posted with a delay, by due time then posting order; their nodes
    // are recycled through the pool.
    std::pmr::unsynchronized_pool_resource delayedNodes_;
    std::pmr::set<Entry> delayed_{&delayedNodes_};
    std::uint64_t nextSequence_ = 0;
    std::uint64_t nextRunnerId_ = 1;
    bool closed_ = false;
};

namespace {

// A runner holds the scheduler's core, not the scheduler: posting takes the
// core's lock and nothing else.
class SimTaskRunner final : public TaskRunner {
public:
    SimTaskRunner(std::shared_ptr<Scheduler::Core> core, std::string label)
        : core_(std::move(core)), id_(core_->newRunnerId()), label_(std::move(label)) {}
    ~SimTaskRunner() override { core_->dropRunner(id_); }

    // Once the scheduler is gone, `task` is dropped here.
    void post(double delaySeconds, Task task) override { core_->post(id_, delaySeconds, std::move(task)); }
    // A sync block always runs in the simulated world, on the calling thread.
    bool runSync(Task task) override {
        core_->runSync(id_, std::move(task));
        return true;
    }
    const std::string& label() const override { return label_; }

private:
    const std::shared_ptr<Scheduler::Core> core_;
    const std::uint64_t id_;
    const std::string label_;
};

constexpr std::uint64_t noLimit = std::numeric_limits<std::uint64_t>::max();

} // namespace

Scheduler::Scheduler(std::shared_ptr<VirtualClock> clock)
    : clock_(std::move(clock)), core_(std::make_shared<Core>(clock_)) {}

Scheduler::~Scheduler() {
    core_->close();
}

std::shared_ptr<TaskRunner> Scheduler::createSerialRunner(const std::string& label) {
    return std::make_shared<SimTaskRunner>(core_, label);
}

std::size_t Scheduler::runUntilIdle() {
    std::size_t count = 0;
    Task task;
    while (core_->takeDue(std::nullopt, noLimit, task)) {
        task();
        task = nullptr; // what it held goes before the next task runs
        ++count;
    }
    return count;
}

std::size_t Scheduler::advance(double seconds) {
    const double target = clock_->elapsed() + (seconds > 0 ? seconds : 0.0);
    std::size_t count = runUntilIdle();
    for (;;) {
        auto next = nextDueTime();
        if (!next || *next > target) break;
        if (*next > clock_->elapsed()) clock_->setElapsed(*next);
        count += runUntilIdle();
    }
    clock_->setElapsed(target);
    return count;
}

bool Scheduler::runNext() {
    auto next = nextDueTime();
    if (!next) return false;
    if (*next > clock_->elapsed()) clock_->setElapsed(*next);
    runUntilIdle();
    return true;
}

std::size_t Scheduler::pendingTaskCount() const {
    return core_->pendingCount();
}

std::optional<double> Scheduler::nextDueTime() const {
    return core_->nextDueTime();
}

} // namespace platform::sim
