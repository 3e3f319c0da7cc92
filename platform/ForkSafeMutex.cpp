#include "platform/ForkSafeMutex.hpp"

#include "platform/NoDestructor.hpp"

#include <array>

#include <pthread.h>

namespace platform {

// Every ForkSafeMutex of the process, one list per rank, and the fork
// handlers that take them.
struct ForkSafeMutexList {
    std::mutex mutex;
    // Guarded by mutex.
    std::array<ForkSafeLock*, kForkRanks> heads{};

    // Built at the first use, which may come before main, and never
    // destroyed: a mutex may be made or destroyed at any time of the
    // process, the last exit handler's included.
    static ForkSafeMutexList& shared() {
        static NoDestructor<ForkSafeMutexList> list;
        static const bool handlers = [] {
            ::pthread_atfork(prepare, giveBack, giveBack);
            return true;
        }();
        (void)handlers;
        return *list;
    }

    // Before fork(): the list, then every mutex, rank after rank.
    static void prepare() {
        ForkSafeMutexList& list = shared();
        list.mutex.lock();
        for (ForkSafeLock* head : list.heads) {
            for (ForkSafeLock* m = head; m; m = m->next_) m->mutex_.lock();
        }
    }
    // After fork(), in the parent and in the child alike: the forking thread
    // holds them all, and gives them back.
    static void giveBack() {
        ForkSafeMutexList& list = shared();
        for (ForkSafeLock* head : list.heads) {
            for (ForkSafeLock* m = head; m; m = m->next_) m->mutex_.unlock();
        }
        list.mutex.unlock();
    }
};

ForkSafeLock::ForkSafeLock(std::mutex& mutex, ForkRank rank) : mutex_(mutex), rank_(rank) {
    ForkSafeMutexList& list = ForkSafeMutexList::shared();
    std::lock_guard lock(list.mutex);
    ForkSafeLock*& head = list.heads[static_cast<std::size_t>(rank_)];
    next_ = head;
    if (head) head->previous_ = this;
    head = this;
}

ForkSafeLock::~ForkSafeLock() {
    ForkSafeMutexList& list = ForkSafeMutexList::shared();
    std::lock_guard lock(list.mutex);
    if (previous_) {
        previous_->next_ = next_;
    } else {
        list.heads[static_cast<std::size_t>(rank_)] = next_;
    }
    if (next_) next_->previous_ = previous_;
}

} // namespace platform
