#include "common/OrvaneCommon/DispatchQueue.hpp"

#include "platform/Platform.hpp"
#include "platform/TaskRunner.hpp"

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

// The queues whose work the calling thread is running, innermost last.
thread_local std::vector<const DispatchQueue*> runningQueues;

class RunningMark {
public:
    explicit RunningMark(const DispatchQueue* queue) { runningQueues.push_back(queue); }
    ~RunningMark() { runningQueues.pop_back(); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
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

void DispatchQueue::sync(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    runner_->runSync([this, &work] {
        RunningMark mark(this);
        work();
    });
}

bool DispatchQueue::isCurrent() const {
    return std::find(runningQueues.begin(), runningQueues.end(), this) != runningQueues.end();
}

} // namespace orvane
