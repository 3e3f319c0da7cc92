#pragma once

#include "platform/ForkSafeMutex.hpp"
#include "platform/Platform.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace orvane {

// The slot behind a kit-wide `shared()` object that belongs to the installed
// platform: built on first use, and built again after another platform is
// installed (each test's World gets its own). Thread-safe.
template <class T>
class PlatformShared {
public:
    // The object for the installed platform, made by `make()` (a callable
    // answering std::shared_ptr<T>) when there is none yet or the platform
    // changed. `make` runs under the slot's lock: it must not ask this slot.
    // An object replaced is released after the lock.
    template <class Make>
    std::shared_ptr<T> get(Make&& make) {
        // Read the platform first: its first use may install the defaults.
        // The generation is read before `make` takes the services, so an
        // installation between the two makes the next call build again.
        (void)platform::services();
        const std::uint64_t generation = platform::generation();
        std::shared_ptr<T> replaced;
        platform::SectionLock lock(mutex_);
        if (!object_ || generation_ != generation) {
            replaced = std::move(object_);
            object_ = std::forward<Make>(make)();
            generation_ = generation;
        }
        return object_;
    }

    // Forgets the object; the next get() builds a new one.
    void reset() {
        std::shared_ptr<T> replaced;
        platform::SectionLock lock(mutex_);
        replaced = std::move(object_);
    }

private:
    // Locked within sections only.
    std::mutex mutex_;
    // Guarded by mutex_.
    std::uint64_t generation_ = 0;
    std::shared_ptr<T> object_;
};

} // namespace orvane
