#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>

namespace platform {

// How the process's locks stay usable in a child made by fork(), whose only
// thread is the forking one: every lock that a call in the child can reach is
// free there, and what it guards whole. Two forms:
//  - a ForkSafeMutex (or a std::mutex with a ForkSafeRegistration beside it),
//    which every fork() takes first, in the order of its ForkRank, and gives
//    back after: for short locks of the platform layer;
//  - a ForkSafeSection, a stretch of work that every fork() waits for: a
//    std::mutex locked only within sections (SectionLock) is free at every
//    fork, and a value made at its first use (ForkSafeOnce) is found made or
//    not begun. For locks held across work that makes or takes fork-safe
//    mutexes (making a runner, writing a log line), and for first uses.
// A fork() first waits for the sections of other threads to end, holding off
// new ones, then takes the fork-safe mutexes. Any number of threads may fork
// at once: new sections wait for the last of their forks.
//
// What keeps a fork from hanging its parent: no code of the host's (a log
// sink, a warning handler, a delegate, a task, a completion) ever runs within
// a section or under a fork-safe mutex, so a thread that forks holds none,
// and what a fork waits for is the kit's own short work, which never waits
// for a thread that forks.

// The order in which fork() takes the fork-safe mutexes, first to last. The
// rule that keeps it free of deadlock: a thread that holds a mutex of one rank
// takes only mutexes of later ranks, and while it holds any it neither makes
// nor destroys a ForkSafeMutex or a ForkSafeRegistration (nor anything that
// holds one), and begins no ForkSafeSection.
enum class ForkRank {
    // LinuxLifetime: an installation or an end step, while it chooses what it
    // resumes or pauses and hands the stores their writer.
    installing,
    // A key-value stores object's list of the suites it opened.
    suiteList,
    // LinuxLifetime's registry of workers and stores.
    registry,
    // The values of one key-value store.
    storeValues,
    // A backend thread's own state: its queue (runner, HTTP, speech).
    backend,
    // The installed services (platform::install).
    installedServices,
    // A lock under which nothing else is taken (the device's identifier and
    // observers, the kit's notification dispatcher).
    leaf,
};
inline constexpr std::size_t kForkRanks = static_cast<std::size_t>(ForkRank::leaf) + 1;

// Makes `mutex`, a std::mutex of its owner's, fork-safe for the life of this
// object (see ForkSafeMutex), with the rank given: declared after the mutex,
// it goes before it. It locks nothing itself: for an owner whose mutex lies
// where it must (beside the condition variable of a hot queue).
class ForkSafeRegistration {
public:
    ForkSafeRegistration(std::mutex& mutex, ForkRank rank);
    ~ForkSafeRegistration();
    ForkSafeRegistration(const ForkSafeRegistration&) = delete;
    ForkSafeRegistration& operator=(const ForkSafeRegistration&) = delete;

private:
    friend struct ForkSafeMutexList;

    std::mutex& mutex_;
    const ForkRank rank_;
    // The list of the mutexes of its rank; guarded by the list's lock.
    ForkSafeRegistration* previous_ = nullptr;
    ForkSafeRegistration* next_ = nullptr;
};

// A std::mutex that every fork() of the process takes (pthread_atfork) in the
// order of its rank and gives back after, so that a child finds it free, with
// what it guards whole. A fork therefore waits until no other thread is
// within one.
//
// Condition variables wait on native(). A condition variable whose waiters
// were threads of the parent must not be notified in the child (they do not
// exist there, and the C library may wait for them): an owner that may be
// used in a child either re-creates it there or leaves it alone.
class ForkSafeMutex {
public:
    explicit ForkSafeMutex(ForkRank rank) : registration_(mutex_, rank) {}
    ForkSafeMutex(const ForkSafeMutex&) = delete;
    ForkSafeMutex& operator=(const ForkSafeMutex&) = delete;

    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }
    // For std::condition_variable, through std::unique_lock<std::mutex>.
    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
    ForkSafeRegistration registration_;
};

// A stretch of work that every fork() waits for, for the scope of the object:
// a fork begun while one lasts on another thread waits until it ends, and a
// section begun while a fork is under way waits until the fork is done.
// Sections on one thread nest (only the outermost waits); a fork made within
// one waits only for the other threads' sections.
//
// Within a section, fork-safe mutexes may be made, destroyed and taken. Never
// begin one while holding a ForkSafeMutex (the fork would wait for that mutex
// while the section waits for the fork), never wait within one for another
// thread that is about to begin one or that may fork (a lock held across the
// host's code), and never run the host's code within one.
class ForkSafeSection {
public:
    ForkSafeSection();
    ~ForkSafeSection();
    ForkSafeSection(const ForkSafeSection&) = delete;
    ForkSafeSection& operator=(const ForkSafeSection&) = delete;
};

// Locks `mutex` within a section of its own: a std::mutex that is only ever
// locked this way is free at every fork.
class SectionLock {
public:
    explicit SectionLock(std::mutex& mutex) : lock_(mutex) {}
    SectionLock(const SectionLock&) = delete;
    SectionLock& operator=(const SectionLock&) = delete;

    // For a condition variable that waits within the section.
    std::unique_lock<std::mutex>& lock() { return lock_; }

private:
    ForkSafeSection section_; // first: begun before the lock, ended after it
    std::unique_lock<std::mutex> lock_;
};

// A first-use initialisation that fork() waits for (a std::call_once that a
// child never finds half run): call() runs `make` once in the process, within
// a ForkSafeSection; a call made while it runs waits for it; a call made once
// it ran is one atomic load. When `make` throws, the next call runs it again.
// Constant-initialised: usable from any static initialiser.
class ForkSafeOnce {
public:
    constexpr ForkSafeOnce() = default;
    ForkSafeOnce(const ForkSafeOnce&) = delete;
    ForkSafeOnce& operator=(const ForkSafeOnce&) = delete;

    template <class Make>
    void call(Make&& make) {
        if (done_.load(std::memory_order_acquire)) return;
        SectionLock lock(mutex_);
        if (done_.load(std::memory_order_relaxed)) return;
        std::forward<Make>(make)();
        done_.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> done_{false};
    std::mutex mutex_;
};

} // namespace platform
