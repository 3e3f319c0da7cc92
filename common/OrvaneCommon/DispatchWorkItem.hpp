#pragma once

#include <atomic>
#include <functional>

namespace orvane {

// A block of work that can be cancelled before it runs.
// Thread-safe: cancel() may race with the queue that is about to run it; a
// cancel() that returns before the run begins guarantees it never runs.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> block) : block_(std::move(block)) {}

    // Runs the block unless cancelled.
    void perform() {
        if (!cancelled_.load(std::memory_order_acquire) && block_) block_();
    }
    void cancel() { cancelled_.store(true, std::memory_order_release); }
    bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::function<void()> block_;
    std::atomic<bool> cancelled_{false};
};

} // namespace orvane
