#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace orvane {

// A shared pointer that threads load and store at once, each load a whole
// snapshot: the two operations of std::atomic<std::shared_ptr<T>> that the
// kit uses, in its stead. GCC 12's std::atomic<std::shared_ptr<T>> releases
// its internal lock after a load with relaxed ordering, so a load and a later
// store on another thread are not ordered: ThreadSanitizer reports the race,
// and a weakly ordered processor may let the load read the new pointer beside
// the old one's count. Here a mutex held for the copy alone guards the
// pointer: a store releases what it publishes before any later load takes it
// (the ordering arguments are taken for the same calls, and are at least
// met). The value a store replaces is released after the lock, so its
// destructor runs outside it.
//
// Thread-safe. Neither copyable nor movable, as an atomic.
template <typename T>
class AtomicSharedPtr {
public:
    AtomicSharedPtr() = default;
    explicit AtomicSharedPtr(std::shared_ptr<T> value) : value_(std::move(value)) {}
    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

    std::shared_ptr<T> load(std::memory_order = std::memory_order_seq_cst) const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void store(std::shared_ptr<T> value, std::memory_order = std::memory_order_seq_cst) {
        {
            std::lock_guard lock(mutex_);
            value_.swap(value);
        }
        // `value` now holds the replaced pointer, released here.
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

} // namespace orvane
