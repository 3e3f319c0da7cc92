#pragma once

#include "platform/ForkSafeMutex.hpp"
#include "platform/Platform.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

namespace orvane {

// The slot behind a kit-wide `shared()` object that belongs to the installed
// platform: built on first use, and built again after another platform is
// installed (each test's World gets its own). Thread-safe.
template <class T>
class PlatformShared {
public:
    // The object for the installed platform, made by `make()` (a callable
    // answering std::shared_ptr<T>) when there is none yet or the platform
    // changed. One thread makes it while the others wait; `make` runs under
    // no lock, for it opens stores and logs, whose handlers and sink are the
    // host's: it must not ask this slot. An object replaced is released after
    // the lock.
    template <class Make>
    std::shared_ptr<T> get(Make&& make) {
        // Read the platform first: its first use may install the defaults.
        // The generation is read before `make` takes the services, so an
        // installation between the two makes the next call build again.
        (void)platform::services();
        const std::uint64_t generation = platform::generation();
        if (auto object = currentOrMakeIt(generation)) return object;
        std::shared_ptr<T> made;
        try {
            made = std::forward<Make>(make)();
        } catch (...) {
            platform::SectionLock lock(mutex_);
            makerProcess_ = 0;
            throw;
        }
        std::shared_ptr<T> replaced;
        platform::SectionLock lock(mutex_);
        makerProcess_ = 0;
        replaced = std::exchange(object_, std::move(made));
        generation_ = generation;
        return object_;
    }

    // Forgets the object; the next get() builds a new one.
    void reset() {
        std::shared_ptr<T> replaced;
        platform::SectionLock lock(mutex_);
        replaced = std::move(object_);
    }

private:
    // The object when it is current for `generation`; otherwise null, and the
    // calling thread is to make it. A thread making it is waited for, unless
    // it was a thread of the parent of this child of fork(), which does not
    // exist here.
    std::shared_ptr<T> currentOrMakeIt(std::uint64_t generation) {
        for (;;) {
            {
                platform::SectionLock lock(mutex_);
                if (object_ && generation_ >= generation) return object_;
                const pid_t process = ::getpid();
                if (makerProcess_ != process) {
                    makerProcess_ = process;
                    return nullptr;
                }
            }
            // Outside the section: the maker may fork meanwhile. Rare and
            // short, the first use of the object: looked at again.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    // Locked within sections only.
    std::mutex mutex_;
    // Guarded by mutex_.
    std::uint64_t generation_ = 0;
    std::shared_ptr<T> object_;
    // The process of the thread making the object, while one does; else 0.
    pid_t makerProcess_ = 0;
};

} // namespace orvane
