#include "platform/sim/Scheduler.hpp"

#include <limits>
#include <vector>

namespace platform::sim {
namespace {

class SimTaskRunner final : public TaskRunner {
public:
    SimTaskRunner(std::weak_ptr<Scheduler> scheduler, std::uint64_t id, std::string label)
        : scheduler_(std::move(scheduler)), id_(id), label_(std::move(label)) {}
    ~SimTaskRunner() override {
        if (auto s = scheduler_.lock()) s->dropRunner(id_);
    }

    void post(double delaySeconds, Task task) override {
        if (auto s = scheduler_.lock()) s->post(id_, delaySeconds, std::move(task));
    }
    // A sync block always runs in the simulated world, on the calling thread.
    bool runSync(Task task) override {
        if (auto s = scheduler_.lock()) {
            s->runSync(id_, std::move(task));
        } else {
            task(); // the world is gone and nothing else runs: a sync block still runs
        }
        return true;
    }
    const std::string& label() const override { return label_; }

private:
    std::weak_ptr<Scheduler> scheduler_;
    const std::uint64_t id_;
    const std::string label_;
};

constexpr std::uint64_t noLimit = std::numeric_limits<std::uint64_t>::max();

} // namespace

Scheduler::Scheduler(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) {}

std::shared_ptr<TaskRunner> Scheduler::createSerialRunner(const std::string& label) {
    std::lock_guard lock(mutex_);
    return std::make_shared<SimTaskRunner>(weak_from_this(), nextRunnerId_++, label);
}

void Scheduler::post(std::uint64_t runnerId, double delaySeconds, TaskRunner::Task task) {
    std::lock_guard lock(mutex_);
    const double due = clock_->elapsed() + (delaySeconds > 0 ? delaySeconds : 0.0);
    tasks_.insert(Entry{due, nextSequence_++, runnerId, std::move(task)});
}

void Scheduler::dropRunner(std::uint64_t runnerId) {
    std::vector<TaskRunner::Task> dropped; // destroyed outside the lock
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->runnerId == runnerId) {
            dropped.push_back(std::move(it->task));
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<TaskRunner::Task> Scheduler::takeDue(double now, std::optional<std::uint64_t> runnerId,
                                                   std::uint64_t sequenceLimit) {
    std::lock_guard lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end() && it->due <= now; ++it) {
        if (runnerId && (it->runnerId != *runnerId || it->sequence >= sequenceLimit)) continue;
        TaskRunner::Task task = std::move(it->task);
        tasks_.erase(it);
        return task;
    }
    return std::nullopt;
}

void Scheduler::runSync(std::uint64_t runnerId, TaskRunner::Task task) {
    std::uint64_t limit;
    {
        std::lock_guard lock(mutex_);
        limit = nextSequence_;
    }
    // A serial queue finishes the work already due on it before a sync block.
    while (auto earlier = takeDue(clock_->elapsed(), runnerId, limit)) (*earlier)();
    task();
}

std::size_t Scheduler::runUntilIdle() {
    std::size_t count = 0;
    while (auto task = takeDue(clock_->elapsed(), std::nullopt, noLimit)) {
        (*task)();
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
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

std::optional<double> Scheduler::nextDueTime() const {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return std::nullopt;
    return tasks_.begin()->due;
}

} // namespace platform::sim
