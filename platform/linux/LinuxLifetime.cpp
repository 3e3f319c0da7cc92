#include "platform/linux/LinuxLifetime.hpp"

#include "platform/ForkSafeMutex.hpp"
#include "platform/NoDestructor.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace platform::linuxos {

// pthread_atfork's child handler.
struct LifetimeForkHandlers {
    static void child() { LinuxLifetime::inheritAllInChild(); }
};

namespace {

using Steady = LinuxLifetime::Clock;
using LifetimeStore = LinuxLifetime::Store;
using LifetimeWorker = LinuxLifetime::Worker;

// How often waitUntilIdle() looks again.
constexpr auto kIdleLookInterval = std::chrono::milliseconds(1);

Steady::time_point after(double seconds) {
    return Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}

struct WorkerEntry {
    std::weak_ptr<LifetimeWorker> worker;
    // Where the child of fork() marks it (only while `worker` lives).
    LifetimeWorker* raw;
    // The installation it was made in (unless it is of the whole process).
    std::uint64_t installation;
    bool wholeProcess;
    // In a child of fork(): `raw` may be gone, so this is where it says so.
    bool inherited = false;
};

struct StoreEntry {
    LifetimeStore* store;
    std::weak_ptr<LifetimeStore> shared;
    std::filesystem::path key;
    // Set while its destructor writes it for the last time, on this thread.
    std::optional<std::thread::id> closingOn;
};

struct Registry {
    // Held by an end step while it decides what it pauses and takes the
    // stores' writer, and by an installation while it resumes and hands the
    // writer: the two follow one another. Taken before mutex.
    platform::ForkSafeMutex installing{platform::ForkRank::installing};
    platform::ForkSafeMutex mutex{platform::ForkRank::registry};
    // Notified when a store leaves.
    std::condition_variable storeLeft;
    // Guarded by mutex. Expired workers are swept when the list doubles.
    std::vector<WorkerEntry> workers;
    std::size_t sweepAt = 64;
    std::vector<StoreEntry> stores;
    // The last installation begun, whose workers are made now, and the last
    // one completed, which an end step ends; the workers made before any
    // belong to 1.
    std::uint64_t begun = 1;
    std::uint64_t completed = 1;
    // How many stores destroyed so far failed to write their last changes.
    std::uint64_t closingsNotWritten = 0;
    // Set by an end step that paused the workers of the whole process,
    // cleared by the next installation. Written under both locks.
    bool wholeProcessPaused = false;
    // Stores the exit hook held last: never destroyed (see atExit()).
    std::vector<std::shared_ptr<LifetimeStore>> keptAtExit;
};

// Never destroyed: stores and workers come and go until the process's last
// exit handler.
Registry& registry() {
    static NoDestructor<Registry> r;
    static const bool forkSafe = [] {
        ::pthread_atfork(nullptr, nullptr, LifetimeForkHandlers::child);
        return true;
    }();
    (void)forkSafe;
    return *r;
}

// Made while the library loads, before any thread could fork.
[[maybe_unused]] Registry& registryMadeAtLoad = registry();

std::once_flag exitHookRegistered;
std::atomic<bool> exitBegun{false};
thread_local const LifetimeWorker* tCurrentWorker = nullptr;

// Which workers a step acts on: those of installations up to `upTo`, and
// those of the whole process when `wholeProcess`.
struct Selection {
    std::uint64_t upTo;
    bool wholeProcess;
    bool covers(const WorkerEntry& entry) const {
        return entry.wholeProcess ? wholeProcess : entry.installation <= upTo;
    }
};
constexpr Selection kWholeProcessOnly{0, true};
constexpr Selection kEveryWorker{UINT64_MAX, true};

// What a step of LinuxLifetime holds while it works: declared before its
// locks, so released after them (a last reference may be among them).
struct ReleasedAfterLocks {
    std::vector<std::shared_ptr<LifetimeWorker>> workers;
    std::vector<std::shared_ptr<LifetimeStore>> stores;
    std::vector<std::shared_ptr<TaskRunner>> writers;
};

// The live workers of this process that `selection` covers.
std::vector<std::shared_ptr<LifetimeWorker>> workers(Selection selection) {
    std::vector<std::shared_ptr<LifetimeWorker>> live;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    live.reserve(r.workers.size());
    for (const auto& entry : r.workers) {
        if (entry.inherited || !selection.covers(entry)) continue;
        if (auto worker = entry.worker.lock()) live.push_back(std::move(worker));
    }
    return live;
}

void addWorker(const std::shared_ptr<LifetimeWorker>& worker, bool wholeProcess) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.workers.size() >= r.sweepAt) {
        std::erase_if(r.workers, [](const WorkerEntry& entry) { return entry.worker.expired(); });
        r.sweepAt = std::max<std::size_t>(64, 2 * r.workers.size());
    }
    r.workers.push_back({worker, worker.get(), r.begun, wholeProcess});
}

// Waits until every worker `selection` covers is idle and has been handed
// nothing new over two looks in a row, at most until `deadline`. A kit found
// idle at the deadline is looked at once more at once, so that an idle kit
// is idle whatever the bound, a bound of 0 included.
bool waitUntilIdle(Selection selection, Steady::time_point deadline) {
    // What each worker had been handed at the last look, when all were idle.
    std::vector<std::pair<const LifetimeWorker*, std::uint64_t>> previous;
    bool previousIdle = false;
    bool lookedAgainAtDeadline = false;
    std::vector<std::pair<const LifetimeWorker*, std::uint64_t>> seen;
    for (;;) {
        seen.clear();
        bool idle = true;
        for (const auto& worker : workers(selection)) {
            const LifetimeWorker::Activity activity = worker->activity();
            // The caller's own worker runs the caller: what it holds waits for
            // the caller's return.
            if (activity.busy && !worker->isCurrent()) idle = false;
            seen.emplace_back(worker.get(), activity.handed);
        }
        if (idle && previousIdle && seen == previous) return true;
        previous.swap(seen);
        previousIdle = idle;
        const auto now = Steady::now();
        if (now >= deadline) {
            if (!idle || lookedAgainAtDeadline) return false;
            lookedAgainAtDeadline = true;
            continue;
        }
        std::this_thread::sleep_for(std::min<Steady::duration>(kIdleLookInterval, deadline - now));
    }
}

// What becomes of the work the stopped workers had queued.
enum class Queued { drop, keep };

// Waits until the threads of `stopped` run nothing more (the caller's own is
// not waited for), at most until `deadline`; with Queued::drop, destroys
// what they had queued when every one did. True when every one did.
bool waitForStopped(const std::vector<std::shared_ptr<LifetimeWorker>>& stopped, Steady::time_point deadline,
                    Queued queued) {
    bool ended = true;
    for (const auto& worker : stopped) {
        if (!worker->isCurrent() && !worker->waitUntilEnded(deadline)) ended = false;
    }
    // Last, once every thread is stopped: destroying a task may destroy the
    // owner of another worker, whose destruction waits for its thread.
    if (queued == Queued::drop && ended) {
        for (const auto& worker : stopped) worker->dropQueued();
    }
    return ended;
}

// The live stores of this process, not being destroyed.
std::vector<std::shared_ptr<LifetimeStore>> liveStores() {
    std::vector<std::shared_ptr<LifetimeStore>> live;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    live.reserve(r.stores.size());
    for (const auto& entry : r.stores) {
        if (entry.closingOn || entry.store->inherited()) continue;
        if (auto store = entry.shared.lock()) live.push_back(std::move(store));
    }
    return live;
}

// Writes `stores`; true when every one was written whole.
bool flushAll(const std::vector<std::shared_ptr<LifetimeStore>>& stores, Steady::time_point deadline) {
    bool written = true;
    for (const auto& store : stores) written = store->flush(deadline) && written;
    return written;
}

} // namespace

void LinuxLifetime::inheritAllInChild() {
    // The child's only thread is the forking one, and every lock of the
    // registry was held across the fork: the lists are whole, and no member
    // they name can go while this runs. The thread belongs to no worker here,
    // even when it forked within a task or a completion.
    tCurrentWorker = nullptr;
    Registry& r = registry();
    for (const auto& entry : r.stores) {
        entry.store->inherited_.store(true, std::memory_order_relaxed);
        entry.store->onInherited();
    }
    for (auto& entry : r.workers) {
        entry.inherited = true;
        if (entry.worker.expired()) continue;
        entry.raw->inherited_.store(true, std::memory_order_relaxed);
        entry.raw->onInherited();
    }
    // A parent's thread waiting on it does not exist here: a fresh one.
    ::new (static_cast<void*>(&r.storeLeft)) std::condition_variable();
}

bool LinuxLifetime::Worker::isCurrent() const {
    return tCurrentWorker == this;
}

void LinuxLifetime::Worker::enterThread() const {
    tCurrentWorker = this;
}

void LinuxLifetime::add(const std::shared_ptr<Worker>& worker) {
    ensureExitHook();
    addWorker(worker, false);
}

void LinuxLifetime::addForWholeProcess(const std::shared_ptr<Worker>& worker) {
    ensureExitHook();
    Registry& r = registry();
    std::lock_guard installing(r.installing);
    addWorker(worker, true);
    bool paused = false;
    {
        std::lock_guard lock(r.mutex);
        paused = r.wholeProcessPaused;
    }
    // Made after an end step chose what it pauses: paused as it would be.
    if (paused) worker->stop();
}

std::shared_ptr<LinuxLifetime::Store> LinuxLifetime::openStore(const std::filesystem::path& key,
                                                               const std::function<std::shared_ptr<Store>()>& make) {
    // Written at exit through the hook, even when no worker registered it.
    ensureExitHook();
    Registry& r = registry();
    // Declared before the lock: a store made here that another opening beat
    // is destroyed after it.
    std::shared_ptr<Store> made;
    std::unique_lock lock(r.mutex.native());
    const auto self = std::this_thread::get_id();
    for (;;) {
        auto it = key.empty() ? r.stores.end()
                              : std::find_if(r.stores.begin(), r.stores.end(), [&](const StoreEntry& entry) {
                                    // A parent's store, in a child made by fork(): this process
                                    // opens its own. One being destroyed on this thread (from its
                                    // own last write) is gone for this thread.
                                    return entry.key == key && !entry.store->inherited() && entry.closingOn != self;
                                });
        if (it != r.stores.end()) {
            if (!it->closingOn) {
                if (auto store = it->shared.lock()) return store;
            }
            // Being destroyed on another thread (or about to be: its last
            // owner let it go): its last write comes first.
            r.storeLeft.wait(lock);
            continue;
        }
        if (made) break;
        // Made with no lock held: making a store makes its locks.
        lock.unlock();
        made = make();
        lock.lock();
    }
    r.stores.push_back({made.get(), made, key, std::nullopt});
    return made;
}

void LinuxLifetime::storeClosing(const Store& store) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& entry : r.stores) {
        if (entry.store == &store) entry.closingOn = std::this_thread::get_id();
    }
}

void LinuxLifetime::storeClosed(const Store& store, bool written) {
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        std::erase_if(r.stores, [&](const StoreEntry& entry) { return entry.store == &store; });
        if (!written) ++r.closingsNotWritten;
    }
    r.storeLeft.notify_all();
}

std::uint64_t LinuxLifetime::beginInstallation() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return ++r.begun;
}

void LinuxLifetime::completeInstallation(std::uint64_t installation, const std::shared_ptr<TaskRunner>& storeWriter) {
    Registry& r = registry();
    ReleasedAfterLocks held;
    std::lock_guard installing(r.installing);
    {
        std::lock_guard lock(r.mutex);
        r.completed = std::max(r.completed, installation);
        // A later installation completes the work for both.
        if (installation != r.begun) return;
        r.wholeProcessPaused = false;
    }
    held.workers = workers(kWholeProcessOnly);
    for (const auto& worker : held.workers) worker->resume();
    held.stores = liveStores();
    held.writers.reserve(held.stores.size());
    for (const auto& store : held.stores) held.writers.push_back(store->useWriter(storeWriter));
}

std::uint64_t LinuxLifetime::currentInstallation() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.completed;
}

namespace {

// Whether no installation began after `installation`: the workers of the
// whole process and the stores' writer are then the end step's to stop.
bool lastBegun(std::uint64_t installation) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return installation == r.begun;
}

std::uint64_t closingsNotWritten() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.closingsNotWritten;
}

// Waits until no store is being destroyed on another thread than the
// caller's, at most until `deadline`; true when none is.
bool waitForClosingStores(Steady::time_point deadline) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex.native());
    const auto self = std::this_thread::get_id();
    return r.storeLeft.wait_until(lock, deadline, [&] {
        return std::none_of(r.stores.begin(), r.stores.end(), [&](const StoreEntry& entry) {
            return entry.closingOn && *entry.closingOn != self && !entry.store->inherited();
        });
    });
}

} // namespace

LinuxLifetime::EndOutcome LinuxLifetime::end(std::uint64_t installation, Clock::time_point deadline) {
    EndOutcome outcome;
    const std::uint64_t notWrittenBefore = closingsNotWritten();
    // The workers of the whole process too, which this step pauses unless an
    // installation begins meanwhile: what they were handed is work handed.
    outcome.idle = waitUntilIdle({installation, lastBegun(installation)}, deadline);
    Registry& r = registry();
    ReleasedAfterLocks held;
    {
        std::lock_guard installing(r.installing);
        bool wholeProcess = false;
        {
            std::lock_guard lock(r.mutex);
            // An installation that began since owns the workers of the whole
            // process and the stores' writer from now on: they are left to it.
            wholeProcess = installation == r.begun;
            if (wholeProcess) r.wholeProcessPaused = true;
        }
        if (wholeProcess) {
            held.stores = liveStores();
            held.writers.reserve(held.stores.size());
            for (const auto& store : held.stores) held.writers.push_back(store->useWriter(nullptr));
        }
        held.workers = workers({installation, wholeProcess});
        for (const auto& worker : held.workers) worker->stop();
    }
    outcome.ended = waitForStopped(held.workers, deadline, Queued::drop);
    // A write under way on another thread is waited for a while past the
    // bound: it is the stores' write, which the bound does not cover. So is
    // the last write of a store being destroyed on another thread.
    const auto storesDeadline = std::max(deadline, after(kExitWaitSeconds));
    outcome.storesWritten = flushAll(liveStores(), storesDeadline);
    if (!waitForClosingStores(storesDeadline)) {
        std::fputs("WARNING platform/linux/LinuxLifetime - a key-value store being destroyed on another thread did "
                   "not end its last write in time; its changes may not be written\n",
                   stderr);
        outcome.storesWritten = false;
    }
    if (closingsNotWritten() != notWrittenBefore) outcome.storesWritten = false;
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

void LinuxLifetime::forgetThreadOfParent(std::thread& thread) noexcept {
    // Not destroyed: a joinable std::thread would end the process. Its
    // handle is only a number, which nothing here owns.
    ::new (static_cast<void*>(&thread)) std::thread();
}

void LinuxLifetime::atExit() {
    if (exitBegun.exchange(true, std::memory_order_acq_rel)) return;
    const auto stopped = workers(kEveryWorker);
    for (const auto& worker : stopped) worker->stop();
    (void)waitForStopped(stopped, after(kExitWaitSeconds), Queued::keep);

    const auto deadline = after(kExitWaitSeconds);
    Registry& r = registry();
    {
        auto stores = liveStores();
        (void)flushAll(stores, deadline);
        // Kept to the end of the process, just written: when another thread
        // let one go meanwhile, destroying it here would write it again on
        // the exiting thread, with no bound. A change made from now on is
        // written at once by whoever makes it.
        try {
            std::lock_guard lock(r.mutex);
            r.keptAtExit.insert(r.keptAtExit.end(), std::make_move_iterator(stores.begin()),
                                std::make_move_iterator(stores.end()));
        } catch (...) { // out of memory: the stores are released here after all
        }
    }
    // Stores being destroyed on other threads end their last write first;
    // one being destroyed on this thread (a warning handler that exits from
    // its destruction) is never waited for.
    (void)waitForClosingStores(deadline);
}

} // namespace platform::linuxos
