#include "platform/linux/LinuxLifetime.hpp"

#include "platform/NoDestructor.hpp"
#include "platform/linux/PlistKeyValueStore.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace platform::linuxos {
namespace {

// How often waitUntilIdle() looks again.
constexpr auto kIdleLookInterval = std::chrono::milliseconds(1);

struct Registry {
    std::mutex mutex;
    // Guarded by mutex. Expired entries are swept when the list doubles.
    std::vector<std::weak_ptr<LinuxLifetime::Worker>> workers;
    std::size_t sweepAt = 64;
};

// Built at the first use, which may come before main (a static object's
// construction), and never destroyed.
Registry& theRegistry() {
    static NoDestructor<Registry> registry;
    static const bool forkSafe = [] {
        // A child made by fork() finds the lock free, whatever a thread of
        // its parent was doing with it.
        ::pthread_atfork([] { registry->mutex.lock(); }, [] { registry->mutex.unlock(); },
                         [] { registry->mutex.unlock(); });
        return true;
    }();
    (void)forkSafe;
    return *registry;
}

std::once_flag exitHookRegistered;
std::atomic<bool> exitBegun{false};
thread_local const LinuxLifetime::Worker* tCurrentWorker = nullptr;

// The live workers of this process.
std::vector<std::shared_ptr<LinuxLifetime::Worker>> workersOfThisProcess() {
    const int process = ::getpid();
    std::vector<std::shared_ptr<LinuxLifetime::Worker>> live;
    Registry& registry = theRegistry();
    std::lock_guard lock(registry.mutex);
    live.reserve(registry.workers.size());
    for (const auto& weak : registry.workers) {
        if (auto worker = weak.lock(); worker && worker->process() == process) live.push_back(std::move(worker));
    }
    return live;
}

} // namespace

LinuxLifetime::Worker::Worker() : process_(static_cast<int>(::getpid())) {}

bool LinuxLifetime::Worker::isCurrent() const {
    return tCurrentWorker == this;
}

void LinuxLifetime::Worker::enterThread() const {
    tCurrentWorker = this;
}

void LinuxLifetime::add(const std::shared_ptr<Worker>& worker) {
    ensureExitHook();
    Registry& registry = theRegistry();
    std::lock_guard lock(registry.mutex);
    if (registry.workers.size() >= registry.sweepAt) {
        std::erase_if(registry.workers, [](const std::weak_ptr<Worker>& weak) { return weak.expired(); });
        registry.sweepAt = std::max<std::size_t>(64, 2 * registry.workers.size());
    }
    registry.workers.push_back(worker);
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

bool LinuxLifetime::waitUntilIdle(Clock::time_point deadline) {
    // What each worker had been handed at the last look, when all were idle.
    std::vector<std::pair<const Worker*, std::uint64_t>> previous;
    bool previousIdle = false;
    std::vector<std::pair<const Worker*, std::uint64_t>> seen;
    for (;;) {
        seen.clear();
        bool idle = true;
        for (const auto& worker : workersOfThisProcess()) {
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

bool LinuxLifetime::stopAll(Clock::time_point deadline, bool dropQueued) {
    const auto workers = workersOfThisProcess();
    for (const auto& worker : workers) worker->stop();
    bool ended = true;
    for (const auto& worker : workers) {
        if (!worker->isCurrent() && !worker->waitUntilEnded(deadline)) ended = false;
    }
    // Last, once every thread is stopped or given up on: destroying a task
    // may destroy the owner of another worker, which then does not wait.
    if (dropQueued) {
        for (const auto& worker : workers) worker->dropQueued();
    }
    return ended;
}

void LinuxLifetime::atExit() {
    if (exitBegun.exchange(true, std::memory_order_acq_rel)) return;
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kExitWaitSeconds));
    (void)stopAll(deadline, false);
    PlistKeyValueStore::writeLiveStoresAtExit();
}

} // namespace platform::linuxos
