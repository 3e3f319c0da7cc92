#include "platform/ForkSafeMutex.hpp"

#include "platform/NoDestructor.hpp"

#include <array>
#include <chrono>
#include <thread>

#include <pthread.h>

namespace platform {
namespace {

// The threads within a ForkSafeSection, and the forks under way, which hold
// new sections off. Several threads may fork at once: new sections wait
// until the last of their forks is done, so that none begins between the
// wait of one fork and the copy that another makes. Constant-initialised: a
// section may begin in any static initialiser.
struct SectionGate {
    std::atomic<std::size_t> within{0};
    std::atomic<std::size_t> forks{0};
};
constinit SectionGate gate;
// How deep the calling thread is in sections. Initial-exec: read without a
// call to the C library's TLS lookup, on the logger's path (a few bytes of
// the static TLS space the C library keeps, even for a library loaded late).
constinit thread_local std::size_t tSectionDepth __attribute__((tls_model("initial-exec"))) = 0;

// How often a fork looks again for the sections it waits for, and a section
// for the fork it waits for: both are rare, and short.
constexpr auto kGateLookInterval = std::chrono::microseconds(100);

// The sections a fork made on the calling thread waits for: all but its own.
std::size_t sectionsOfForkingThread() {
    return tSectionDepth > 0 ? 1 : 0;
}

} // namespace

ForkSafeSection::ForkSafeSection() {
    if (tSectionDepth++ > 0) return;
    for (;;) {
        // Counted first, then the forks looked at; a fork counts itself first,
        // then the sections: one of the two sees the other.
        gate.within.fetch_add(1, std::memory_order_seq_cst);
        if (gate.forks.load(std::memory_order_seq_cst) == 0) return;
        gate.within.fetch_sub(1, std::memory_order_seq_cst);
        while (gate.forks.load(std::memory_order_acquire) != 0) std::this_thread::sleep_for(kGateLookInterval);
    }
}

ForkSafeSection::~ForkSafeSection() {
    if (--tSectionDepth > 0) return;
    gate.within.fetch_sub(1, std::memory_order_seq_cst);
}

// Every ForkSafeMutex of the process, one list per rank, and the fork
// handlers that take them.
struct ForkSafeMutexList {
    std::mutex mutex;
    // Guarded by mutex.
    std::array<ForkSafeRegistration*, kForkRanks> heads{};

    // Made while the library loads (below), and never destroyed: a mutex may
    // be made or destroyed at any time of the process, the last exit
    // handler's included.
    static ForkSafeMutexList& shared() {
        static NoDestructor<ForkSafeMutexList> list;
        static const bool handlers = [] {
            ::pthread_atfork(prepare, inParent, inChild);
            return true;
        }();
        (void)handlers;
        return *list;
    }

    // Before fork(): the other threads' sections end, then the list is
    // taken (one fork at a time from here on), then every mutex, rank after
    // rank.
    static void prepare() {
        gate.forks.fetch_add(1, std::memory_order_seq_cst);
        const std::size_t own = sectionsOfForkingThread();
        while (gate.within.load(std::memory_order_seq_cst) != own) std::this_thread::sleep_for(kGateLookInterval);
        ForkSafeMutexList& list = shared();
        list.mutex.lock();
        for (ForkSafeRegistration* head : list.heads) {
            for (ForkSafeRegistration* m = head; m; m = m->next_) m->mutex_.lock();
        }
    }
    // After fork(), in the parent and in the child alike: the forking thread
    // holds them all, and gives them back.
    static void giveBack() {
        ForkSafeMutexList& list = shared();
        for (ForkSafeRegistration* head : list.heads) {
            for (ForkSafeRegistration* m = head; m; m = m->next_) m->mutex_.unlock();
        }
        list.mutex.unlock();
    }
    static void inParent() {
        giveBack();
        gate.forks.fetch_sub(1, std::memory_order_seq_cst);
    }
    // The child's only thread is the forking one: the sections it is within
    // are the only ones left, and its fork the only one.
    static void inChild() {
        giveBack();
        gate.within.store(sectionsOfForkingThread(), std::memory_order_seq_cst);
        gate.forks.store(0, std::memory_order_seq_cst);
    }
};

namespace {
// Made while the library loads, before any thread could fork: its handlers
// are in place before the first fork-safe mutex exists.
[[maybe_unused]] ForkSafeMutexList& listMadeAtLoad = ForkSafeMutexList::shared();
} // namespace

ForkSafeRegistration::ForkSafeRegistration(std::mutex& mutex, ForkRank rank) : mutex_(mutex), rank_(rank) {
    ForkSafeMutexList& list = ForkSafeMutexList::shared();
    std::lock_guard lock(list.mutex);
    ForkSafeRegistration*& head = list.heads[static_cast<std::size_t>(rank_)];
    next_ = head;
    if (head) head->previous_ = this;
    head = this;
}

ForkSafeRegistration::~ForkSafeRegistration() {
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
