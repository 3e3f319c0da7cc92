#include "platform/linux/LinuxLifetime.hpp"

#include "platform/NoDestructor.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace platform::linuxos {

// pthread_atfork's handlers.
struct LifetimeForkHandlers {
    static void prepare() { LinuxLifetime::lockForFork(); }
    static void parent() { LinuxLifetime::unlockAfterForkInParent(); }
    static void child() { LinuxLifetime::resetAfterForkInChild(); }
};

namespace {

// How often waitUntilIdle() looks again.
constexpr auto kIdleLookInterval = std::chrono::milliseconds(1);
// The installation of the workers of the whole process.
constexpr std::uint64_t kWholeProcess = 0;

LinuxLifetime::Clock::time_point after(double seconds) {
    using Clock = LinuxLifetime::Clock;
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

struct WorkerEntry {
    std::weak_ptr<LinuxLifetime::Worker> worker;
    std::uint64_t installation;
};

struct StoreEntry {
    LinuxLifetime::Store* store;
    std::weak_ptr<LinuxLifetime::Store> shared;
    std::filesystem::path key;
    // Set while its destructor writes it for the last time, on this thread.
    std::optional<std::thread::id> closingOn;
};

struct Registry {
    // Held by an end step while it decides what it pauses and takes the
    // stores' writer, and by an installation while it resumes and hands the
    // writer: the two follow one another. Taken before mutex.
    std::mutex installing;
    std::mutex mutex;
    // Notified when a store leaves.
    std::condition_variable storeLeft;
    // Guarded by mutex. Expired workers are swept when the list doubles.
    std::vector<WorkerEntry> workers;
    std::size_t sweepAt = 64;
    std::vector<StoreEntry> stores;
    // The installation in place; the workers made before any belong to 1.
    std::uint64_t installation = 1;
};

// Built at the first use, which may come before main (a static object's
// construction), and never destroyed.
Registry& registry() {
    static NoDestructor<Registry> r;
    static const bool forkSafe = [] {
        ::pthread_atfork(LifetimeForkHandlers::prepare, LifetimeForkHandlers::parent, LifetimeForkHandlers::child);
        return true;
    }();
    (void)forkSafe;
    return *r;
}

std::once_flag exitHookRegistered;
std::atomic<bool> exitBegun{false};
thread_local const LinuxLifetime::Worker* tCurrentWorker = nullptr;

// Which workers an end step acts on: those of installations up to `upTo`,
// and those of the whole process when `wholeProcess`.
struct Selection {
    std::uint64_t upTo;
    bool wholeProcess;
    bool covers(std::uint64_t installation) const {
        return installation == kWholeProcess ? wholeProcess : installation <= upTo;
    }
};

// The live workers of this process that `selection` covers.
std::vector<std::shared_ptr<LinuxLifetime::Worker>> workers(Selection selection) {
    std::vector<std::shared_ptr<LinuxLifetime::Worker>> live;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    live.reserve(r.workers.size());
    for (const auto& entry : r.workers) {
        if (!selection.covers(entry.installation)) continue;
        if (auto worker = entry.worker.lock(); worker && worker->ownedHere()) live.push_back(std::move(worker));
    }
    return live;
}

void addWorker(const std::shared_ptr<LinuxLifetime::Worker>& worker, bool wholeProcess) {
    LinuxLifetime::ensureExitHook();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.workers.size() >= r.sweepAt) {
        std::erase_if(r.workers, [](const WorkerEntry& entry) { return entry.worker.expired(); });
        r.sweepAt = std::max<std::size_t>(64, 2 * r.workers.size());
    }
    r.workers.push_back({worker, wholeProcess ? kWholeProcess : r.installation});
}

// Waits until every worker `selection` covers is idle and has been handed
// nothing new over two looks in a row, at most until `deadline`.
bool waitUntilIdle(Selection selection, LinuxLifetime::Clock::time_point deadline) {
    using Clock = LinuxLifetime::Clock;
    using Worker = LinuxLifetime::Worker;
    // What each worker had been handed at the last look, when all were idle.
    std::vector<std::pair<const Worker*, std::uint64_t>> previous;
    bool previousIdle = false;
    std::vector<std::pair<const Worker*, std::uint64_t>> seen;
    for (;;) {
        seen.clear();
        bool idle = true;
        for (const auto& worker : workers(selection)) {
            const Worker::Activity activity = worker->activity();
            // The caller's own worker runs the caller: what it holds waits for
            // the caller's return.
            if (activity.busy && !worker->isCurrent()) idle = false;
            seen.emplace_back(worker.get(), activity.handed);
        }
        if (idle && previousIdle && seen == previous) return true;
        previous.swap(seen);
        previousIdle = idle;
        const auto now = Clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kIdleLookInterval, deadline - now));
    }
}

// Waits until the threads of `stopped` run nothing more (the caller's own is
// not waited for), at most until `deadline`; destroys what they had queued
// when `dropQueued` and every one did. True when every one did.
bool waitForStopped(const std::vector<std::shared_ptr<LinuxLifetime::Worker>>& stopped,
                    LinuxLifetime::Clock::time_point deadline, bool dropQueued) {
    bool ended = true;
    for (const auto& worker : stopped) {
        if (!worker->isCurrent() && !worker->waitUntilEnded(deadline)) ended = false;
    }
    // Last, once every thread is stopped: destroying a task may destroy the
    // owner of another worker, whose destruction waits for its thread.
    if (dropQueued && ended) {
        for (const auto& worker : stopped) worker->dropQueued();
    }
    return ended;
}

// The live stores of this process, not being destroyed.
std::vector<std::shared_ptr<LinuxLifetime::Store>> liveStores() {
    std::vector<std::shared_ptr<LinuxLifetime::Store>> live;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    live.reserve(r.stores.size());
    for (const auto& entry : r.stores) {
        if (entry.closingOn || !entry.store->ownedHere()) continue;
        if (auto store = entry.shared.lock()) live.push_back(std::move(store));
    }
    return live;
}

void flushStores(LinuxLifetime::Clock::time_point deadline) {
    for (const auto& store : liveStores()) store->flush(deadline);
}

} // namespace

void LinuxLifetime::lockForFork() {
    Registry& r = registry();
    r.installing.lock();
    r.mutex.lock();
    for (const auto& entry : r.stores) entry.store->lockForFork();
}

void LinuxLifetime::unlockAfterForkInParent() {
    Registry& r = registry();
    for (const auto& entry : r.stores) entry.store->unlockAfterForkInParent();
    r.mutex.unlock();
    r.installing.unlock();
}

void LinuxLifetime::resetAfterForkInChild() {
    Registry& r = registry();
    for (const auto& entry : r.stores) {
        entry.store->resetAfterForkInChild();
        entry.store->inherited_.store(true, std::memory_order_relaxed);
    }
    for (const auto& entry : r.workers) {
        if (auto worker = entry.worker.lock()) worker->inherited_.store(true, std::memory_order_relaxed);
    }
    // A parent's thread waiting on it does not exist here: a fresh one.
    ::new (static_cast<void*>(&r.storeLeft)) std::condition_variable();
    r.mutex.unlock();
    r.installing.unlock();
}

bool LinuxLifetime::Worker::isCurrent() const {
    return tCurrentWorker == this;
}

void LinuxLifetime::Worker::enterThread() const {
    tCurrentWorker = this;
}

void LinuxLifetime::add(const std::shared_ptr<Worker>& worker) {
    addWorker(worker, false);
}

void LinuxLifetime::addForWholeProcess(const std::shared_ptr<Worker>& worker) {
    addWorker(worker, true);
}

std::shared_ptr<LinuxLifetime::Store> LinuxLifetime::openStore(const std::filesystem::path& key,
                                                               const std::function<std::shared_ptr<Store>()>& make) {
    // Written at exit through the hook, even when no worker registered it.
    ensureExitHook();
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    if (!key.empty()) {
        const auto self = std::this_thread::get_id();
        for (;;) {
            auto it = std::find_if(r.stores.begin(), r.stores.end(), [&](const StoreEntry& entry) {
                // A parent's store, in a child made by fork(): this process
                // opens its own. One being destroyed on this thread (from its
                // own last write) is gone for this thread.
                return entry.key == key && entry.store->ownedHere() && entry.closingOn != self;
            });
            if (it == r.stores.end()) break;
            if (!it->closingOn) {
                if (auto store = it->shared.lock()) return store;
            }
            // Being destroyed on another thread (or about to be: its last
            // owner let it go): its last write comes first.
            r.storeLeft.wait(lock);
        }
    }
    auto store = make();
    r.stores.push_back({store.get(), store, key, std::nullopt});
    return store;
}

void LinuxLifetime::storeClosing(const Store& store) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& entry : r.stores) {
        if (entry.store == &store) entry.closingOn = std::this_thread::get_id();
    }
}

void LinuxLifetime::storeClosed(const Store& store) {
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        std::erase_if(r.stores, [&](const StoreEntry& entry) { return entry.store == &store; });
    }
    r.storeLeft.notify_all();
}

std::uint64_t LinuxLifetime::beginInstallation() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return ++r.installation;
}

void LinuxLifetime::completeInstallation(std::uint64_t installation, const std::shared_ptr<TaskRunner>& storeWriter) {
    Registry& r = registry();
    std::lock_guard installing(r.installing);
    {
        std::lock_guard lock(r.mutex);
        // A later installation completes the work for both.
        if (installation != r.installation) return;
    }
    // Outside the registry's lock: releasing the last owner of a store
    // destroys it, which takes that lock.
    for (const auto& worker : workers({0, true})) worker->resume();
    for (const auto& store : liveStores()) store->useWriter(storeWriter);
}

std::uint64_t LinuxLifetime::currentInstallation() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.installation;
}

LinuxLifetime::EndOutcome LinuxLifetime::end(std::uint64_t installation, Clock::time_point deadline) {
    EndOutcome outcome;
    outcome.idle = waitUntilIdle({installation, false}, deadline);
    Registry& r = registry();
    std::vector<std::shared_ptr<Worker>> stopped;
    {
        std::lock_guard installing(r.installing);
        bool wholeProcess = false;
        {
            std::lock_guard lock(r.mutex);
            // An installation that began since owns the workers of the whole
            // process and the stores' writer from now on: they are left to it.
            wholeProcess = installation == r.installation;
        }
        if (wholeProcess) {
            for (const auto& store : liveStores()) store->useWriter(nullptr);
        }
        stopped = workers({installation, wholeProcess});
        for (const auto& worker : stopped) worker->stop();
    }
    outcome.ended = waitForStopped(stopped, deadline, true);
    // A write under way on another thread is waited for a while past the
    // bound: it is the stores' write, which the bound does not cover.
    flushStores(std::max(deadline, after(kExitWaitSeconds)));
    return outcome;
}

void LinuxLifetime::ensureExitHook() {
    std::call_once(exitHookRegistered, [] { std::atexit(atExit); });
}

void LinuxLifetime::registerExitHookAgain() {
    ensureExitHook();
    std::atexit(atExit);
}

bool LinuxLifetime::exiting() {
    return exitBegun.load(std::memory_order_acquire);
}

bool LinuxLifetime::onWorkerThread() {
    return tCurrentWorker != nullptr;
}

void LinuxLifetime::atExit() {
    if (exitBegun.exchange(true, std::memory_order_acq_rel)) return;
    const auto stopped = workers({UINT64_MAX, true});
    for (const auto& worker : stopped) worker->stop();
    (void)waitForStopped(stopped, after(kExitWaitSeconds), false);

    const auto deadline = after(kExitWaitSeconds);
    flushStores(deadline);
    // Stores being destroyed on other threads end their last write first;
    // one being destroyed on this thread (a warning handler that exits from
    // its destruction) is never waited for.
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    const auto self = std::this_thread::get_id();
    r.storeLeft.wait_until(lock, deadline, [&] {
        return std::none_of(r.stores.begin(), r.stores.end(), [&](const StoreEntry& entry) {
            return entry.closingOn && *entry.closingOn != self && entry.store->ownedHere();
        });
    });
}

} // namespace platform::linuxos
