#include "OrvaneCommon/DispatchQueue.hpp"

#include "platform/Platform.hpp"
#include "platform/TaskRunner.hpp"

#include <vector>

namespace orvane {
namespace {

// The queues whose work the calling thread is running, innermost last. A null
// entry starts a run of async work, which runs for no caller: a search for the
// current queues stops there (the simulated world runs a queue's due async
// work nested inside another queue's sync call).
thread_local std::vector<const DispatchQueue*> runningQueues;

// Whether `queue` is in the current run of `queues` (from its last null entry on).
bool inCurrentRun(const std::vector<const DispatchQueue*>& queues, const DispatchQueue* queue) {
    for (auto it = queues.rbegin(); it != queues.rend() && *it != nullptr; ++it) {
        if (*it == queue) return true;
    }
    return false;
}

// Marks `queue` as running on the calling thread for the life of the object.
// It reaches the thread's list once (each reach of a thread_local of a shared
// library is a call).
class RunningMark {
public:
    // Async work: a run of its own.
    explicit RunningMark(const DispatchQueue* queue) : queues_(runningQueues), size_(queues_.size()) {
        queues_.push_back(nullptr);
        queues_.push_back(queue);
    }
    // A sync block. `caller` is the queue list of the thread that called sync
    // and waits for the block: when that is another thread, the block runs for
    // the caller's queues too, so a sync from the block back onto one of them
    // runs inline instead of waiting for a queue that waits for the block.
    RunningMark(const DispatchQueue* queue, const std::vector<const DispatchQueue*>& caller)
        : queues_(runningQueues), size_(queues_.size()) {
        if (&caller != &queues_) {
            queues_.push_back(nullptr);
            auto start = caller.end();
            while (start != caller.begin() && *(start - 1) != nullptr) --start;
            queues_.insert(queues_.end(), start, caller.end());
        }
        queues_.push_back(queue);
    }
    ~RunningMark() { queues_.resize(size_); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    std::vector<const DispatchQueue*>& queues_;
    const std::size_t size_;
};

// The task that runs `work` as async work of `queue`. It holds `work` inline
// (a std::function and the queue's pointer fit), so the queue adds no
// allocation of its own to the work's.
template <typename F>
platform::Task onQueue(const DispatchQueue* queue, F work) {
    auto run = [queue, work = std::move(work)]() mutable {
        RunningMark mark(queue);
        work();
    };
    static_assert(platform::Task::storedInline<decltype(run)>, "the queue's wrapper fits inside the task");
    return platform::Task(std::move(run));
}

} // namespace

DispatchQueue::DispatchQueue(std::string label, std::shared_ptr<platform::TaskRunner> runner)
    : label_(std::move(label)), runner_(std::move(runner)) {}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::create(const std::string& label) {
    return std::make_shared<DispatchQueue>(label, platform::services()->runners->createSerialRunner(label));
}

void DispatchQueue::async(std::function<void()> work) {
    runner_->post(0, onQueue(this, std::move(work)));
}

void DispatchQueue::async(std::shared_ptr<DispatchWorkItem> item) {
    runner_->post(0, onQueue(this, [item = std::move(item)] { item->perform(); }));
}

std::shared_ptr<DispatchWorkItem> DispatchQueue::asyncAfter(double seconds, std::function<void()> work) {
    auto item = std::make_shared<DispatchWorkItem>(std::move(work));
    asyncAfter(seconds, item);
    return item;
}

void DispatchQueue::asyncAfter(double seconds, std::shared_ptr<DispatchWorkItem> item) {
    runner_->post(seconds, onQueue(this, [item = std::move(item)] { item->perform(); }));
}

bool DispatchQueue::sync(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return true;
    }
    // The caller's list stays as it is while the caller waits for the block.
    const auto& caller = runningQueues;
    return runner_->runSync([this, &work, &caller] {
        RunningMark mark(this, caller);
        work();
    });
}

bool DispatchQueue::isCurrent() const {
    return inCurrentRun(runningQueues, this);
}

} // namespace orvane
