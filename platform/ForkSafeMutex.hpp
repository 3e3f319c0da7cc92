#pragma once

#include <cstddef>
#include <mutex>

namespace platform {

// The order in which fork() takes the process's fork-safe locks, first to
// last. The rule that keeps it free of deadlock: a thread that holds a lock
// of one rank takes only locks of later ranks, and while it holds any it
// neither makes nor destroys a ForkSafeMutex or a ForkSafeLock (nor anything
// that holds one).
enum class ForkRank {
    // LinuxLifetime: an installation or an end step, while it chooses what it
    // resumes or pauses and hands the stores their writer.
    installing,
    // A key-value stores object: the stores it made.
    storesObject,
    // LinuxLifetime's registry of workers and stores.
    registry,
    // A key-value store's values.
    storeValues,
    // A backend thread's own state: its queue (runner, HTTP, speech).
    backend,
    // The installed services (platform::install).
    installedServices,
};
inline constexpr std::size_t kForkRanks = static_cast<std::size_t>(ForkRank::installedServices) + 1;

// Makes `mutex`, a std::mutex of its owner's, fork-safe for the life of this
// object (see ForkSafeMutex), with the rank given: declared after the mutex,
// it goes before it. For an owner whose mutex lies where it must (beside the
// condition variable of a hot queue).
class ForkSafeLock {
public:
    ForkSafeLock(std::mutex& mutex, ForkRank rank);
    ~ForkSafeLock();
    ForkSafeLock(const ForkSafeLock&) = delete;
    ForkSafeLock& operator=(const ForkSafeLock&) = delete;

private:
    friend struct ForkSafeMutexList;

    std::mutex& mutex_;
    const ForkRank rank_;
    // The list of the locks of its rank; guarded by the list's lock.
    ForkSafeLock* previous_ = nullptr;
    ForkSafeLock* next_ = nullptr;
};

// A std::mutex that a child made by fork() finds free, with what it guards
// whole: around every fork() of the process (pthread_atfork), the lock of the
// list of fork-safe mutexes is taken, then every fork-safe mutex in the order
// of its rank; the parent gives them back after the fork, and the child finds
// them free. A fork therefore waits until no other thread is within one.
//
// Condition variables wait on native(). A condition variable whose waiters
// were threads of the parent must not be notified in the child (they do not
// exist there, and the C library may wait for them): an owner that may be
// used in a child either re-creates it there or leaves it alone.
//
// Making and destroying one takes the list's lock: never do either while
// holding a ForkSafeMutex (see ForkRank).
class ForkSafeMutex {
public:
    explicit ForkSafeMutex(ForkRank rank) : forkSafe_(mutex_, rank) {}
    ForkSafeMutex(const ForkSafeMutex&) = delete;
    ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }
    // For std::condition_variable, through std::unique_lock<std::mutex>.
    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
    ForkSafeLock forkSafe_;
};

} // namespace platform
