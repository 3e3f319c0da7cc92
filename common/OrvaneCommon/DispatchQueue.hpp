#pragma once

#include "OrvaneCommon/DispatchWorkItem.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace platform {
class TaskRunner;
}

namespace orvane {

// A serial queue on an executor that the platform provides.
//
//  1. Work on one queue never overlaps, and runs in submission order.
//  2. asyncAfter work of equal delay runs in submission order; it never runs
//     before its delay (on the platform's clock: virtual in the simulated world).
//  3. async never runs the work on the spot.
//  4. sync waits for the work already due on the queue, then runs the block
//     and returns true. sync onto the queue that is running the caller runs
//     the block inline: it never deadlocks. A sync block runs for its
//     caller's queues too: work of queue A that syncs onto B, whose block
//     syncs back onto A, runs that last block inline. (Two queues whose work
//     syncs onto each other from async work still deadlock on threads.)
//  5. A cancelled work item never runs.
//  6. Destroying the queue drops the work that has not run yet.
//  7. When the runner drops a sync block instead (it is stopping), sync
//     returns false without running it, and syncResult answers a
//     value-initialised result (0, false, an empty string or list, null).
// Every operation may be called from any thread.
class DispatchQueue {
public:
    // REQUIRES: the queue is the runner's only user (destroying the queue drops
    // its pending work by destroying the runner).
    DispatchQueue(std::string label, std::shared_ptr<platform::TaskRunner> runner);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // A queue on a new runner of the installed platform.
    static std::shared_ptr<DispatchQueue> create(const std::string& label);

    void async(std::function<void()> work);
    void async(std::shared_ptr<DispatchWorkItem> item);
    std::shared_ptr<DispatchWorkItem> asyncAfter(double seconds, std::function<void()> work);
    void asyncAfter(double seconds, std::shared_ptr<DispatchWorkItem> item);

    // Answers whether the block ran: false only when a stopping runner dropped it.
    bool sync(const std::function<void()>& work);

    // sync that answers the block's result, or a value-initialised result when
    // the block did not run. REQUIRES: a non-void result is default-constructible.
    template <typename F>
    auto syncResult(F&& work) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            sync(std::forward<F>(work));
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(work()); });
            if (!result) return R{};
            return std::move(*result);
        }
    }

    // Whether the calling thread is running work of this queue, or a sync
    // block called from such work.
    bool isCurrent() const;
    const std::string& label() const { return label_; }

private:
    const std::string label_;
    std::shared_ptr<platform::TaskRunner> runner_;
};

} // namespace orvane
