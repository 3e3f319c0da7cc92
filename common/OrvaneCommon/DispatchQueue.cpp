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
class RunningMark {
public:
    // Async work: a run of its own.
    explicit RunningMark(const DispatchQueue* queue) : size_(runningQueues.size()) {
        runningQueues.push_back(nullptr);
        runningQueues.push_back(queue);
    }
    // A sync block. `caller` is the queue list of the thread that called sync
    // and waits for the block: when that is another thread, the block runs for
    // the caller's queues too, so a sync from the block back onto one of them
    // runs inline instead of waiting for a queue that waits for the block.
    RunningMark(const DispatchQueue* queue, const std::vector<const DispatchQueue*>& caller)
        : size_(runningQueues.size()) {
        if (&caller != &runningQueues) {
            runningQueues.push_back(nullptr);
            auto start = caller.end();
            while (start != caller.begin() && *(start - 1) != nullptr) --start;
            runningQueues.insert(runningQueues.end(), start, caller.end());
        }
        runningQueues.push_back(queue);
    }
    ~RunningMark() { runningQueues.resize(size_); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    const std::size_t size_;
};

} // namespace

DispatchQueue::DispatchQueue(std::string label, std::shared_ptr<platform::TaskRunner> runner)
    : label_(std::move(label)), runner_(std::move(runner)) {}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::create(const std::string& label) {
    return std::make_shared<DispatchQueue>(label, platform::services()->runners->createSerialRunner(label));
}

std::function<void()> DispatchQueue::wrap(std::function<void()> work) const {
    return [this, work = std::move(work)] {
        RunningMark mark(this);
        work();
    };
}

void DispatchQueue::async(std::function<void()> work) {
    runner_->post(0, wrap(std::move(work)));
}

void DispatchQueue::async(std::shared_ptr<DispatchWorkItem> item) {
    runner_->post(0, wrap([item = std::move(item)] { item->perform(); }));
}

std::shared_ptr<DispatchWorkItem> DispatchQueue::asyncAfter(double seconds, std::function<void()> work) {
    auto item = std::make_shared<DispatchWorkItem>(std::move(work));
    asyncAfter(seconds, item);
    return item;
}

void DispatchQueue::asyncAfter(double seconds, std::shared_ptr<DispatchWorkItem> item) {
    runner_->post(seconds, wrap([item = std::move(item)] { item->perform(); }));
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
