// What the kit's queue costs per task, and the floors beside it.
//
// On the simulated scheduler (tests and the example host): async work posted
// and run, with a capture that fits std::function's own buffer and with one
// that does not, and a sync block from outside the queue; beside them a bare
// call of a std::function. On the Linux threaded runner: a batch of async work
// and a sync round trip between the caller and the worker thread; beside them
// the same hand-offs done with nothing but a mutex and a condition variable.
// The threaded cases report wall time and the process's CPU time (the
// worker's included).
//
// Every case counts the heap allocations of its timed loop ("allocs/task"):
// OrvaneCountingNew puts a global operator new that counts in this program.
#include "OrvaneCommon/DispatchQueue.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "counting/HeapAllocations.hpp"
#include "platform/sim/World.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

using orvane::DispatchQueue;

// Counts the allocations from its construction to report(), the timed loop
// of a benchmark, and reports them per task.
class AllocationCounter {
public:
    AllocationCounter() : start_(testsupport::heapAllocations()) {}
    void report(benchmark::State& state, std::int64_t tasksPerIteration) const {
        const double tasks = static_cast<double>(state.iterations() * tasksPerIteration);
        state.counters["allocs/task"] = static_cast<double>(testsupport::heapAllocations() - start_) / tasks;
        state.SetItemsProcessed(state.iterations() * tasksPerIteration);
    }

private:
    std::uint64_t start_;
};

constexpr int batch = 100;

// --- Simulated scheduler -------------------------------------------------

// async of work whose capture (one reference) fits std::function's own buffer,
// 100 at a time, then the world runs them.
void BM_SimQueueAsyncThenRun(benchmark::State& state) {
    platform::sim::World world;
    auto queue = DispatchQueue::create("bench");
    int counter = 0;
    AllocationCounter counted;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) queue->async([&counter] { ++counter; });
        world.runUntilIdle();
    }
    counted.report(state, batch);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_SimQueueAsyncThenRun);

// The same with a capture too large for std::function's buffer: the
// std::function holding it is an allocation of its own.
void BM_SimQueueAsyncLargeCaptureThenRun(benchmark::State& state) {
    platform::sim::World world;
    auto queue = DispatchQueue::create("bench");
    int counter = 0;
    std::array<int, 8> values{1, 2, 3, 4, 5, 6, 7, 8};
    AllocationCounter counted;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) queue->async([&counter, values] { counter += values[7]; });
        world.runUntilIdle();
    }
    counted.report(state, batch);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_SimQueueAsyncLargeCaptureThenRun);

void BM_SimQueueSyncFromOutside(benchmark::State& state) {
    platform::sim::World world;
    auto queue = DispatchQueue::create("bench");
    int counter = 0;
    AllocationCounter counted;
    for (auto _ : state) queue->sync([&counter] { ++counter; });
    counted.report(state, 1);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_SimQueueSyncFromOutside);

// The floor of any queue: calling the work itself, through a std::function.
void BM_FloorStdFunctionCall(benchmark::State& state) {
    int counter = 0;
    std::function<void()> work = [&counter] { ++counter; };
    AllocationCounter counted;
    for (auto _ : state) {
        benchmark::DoNotOptimize(work);
        work();
    }
    counted.report(state, 1);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_FloorStdFunctionCall);

// --- Threaded runner (Linux) ----------------------------------------------

// 100 async from the caller's thread, then a sync that returns once the
// worker has run them all.
void BM_ThreadedQueueAsyncBatchThenSync(benchmark::State& state) {
    DispatchQueue queue("bench", std::make_shared<platform::linuxos::ThreadedTaskRunner>("bench"));
    int counter = 0; // touched only on the queue
    AllocationCounter counted;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) queue.async([&counter] { ++counter; });
        queue.sync([] {});
    }
    counted.report(state, batch);
    queue.sync([&] { benchmark::DoNotOptimize(counter); });
}
BENCHMARK(BM_ThreadedQueueAsyncBatchThenSync)->UseRealTime()->MeasureProcessCPUTime();

// A sync block from another thread: the caller hands the block to the
// worker and waits until it has run.
void BM_ThreadedQueueSyncRoundTrip(benchmark::State& state) {
    DispatchQueue queue("bench", std::make_shared<platform::linuxos::ThreadedTaskRunner>("bench"));
    int counter = 0;
    AllocationCounter counted;
    for (auto _ : state) queue.sync([&counter] { ++counter; });
    counted.report(state, 1);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_ThreadedQueueSyncRoundTrip)->UseRealTime()->MeasureProcessCPUTime();

// A worker thread fed through one mutex and one condition variable, with no
// queue of its own: the caller hands over a batch of std::function values
// already built, one at a time, and waits until the worker has run them (the
// same hand-off as the threaded queue's, without its ordering, delays and
// bookkeeping).
class BareWorker {
public:
    BareWorker() {
        handed_.reserve(batch);
        worker_ = std::thread([this] { loop(); });
    }
    ~BareWorker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    // Hands `work` over; the caller returns at once.
    void handOver(std::function<void()>* work) {
        {
            std::lock_guard lock(mutex_);
            handed_.push_back(work);
        }
        wake_.notify_one();
    }
    // Waits until everything handed over has run.
    void waitIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return next_ == handed_.size(); });
        handed_.clear();
        next_ = 0;
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || next_ < handed_.size(); });
            if (stopping_) return;
            auto* work = handed_[next_];
            lock.unlock();
            (*work)();
            lock.lock();
            if (++next_ == handed_.size()) idle_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // Guarded by mutex_.
    std::vector<std::function<void()>*> handed_;
    std::size_t next_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

// The floor of the threaded queue's async batch.
void BM_FloorMutexCondvarBatchHandOff(benchmark::State& state) {
    BareWorker worker;
    int counter = 0;
    std::function<void()> work = [&counter] { ++counter; };
    AllocationCounter counted;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) worker.handOver(&work);
        worker.waitIdle();
    }
    counted.report(state, batch);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_FloorMutexCondvarBatchHandOff)->UseRealTime()->MeasureProcessCPUTime();

// The floor of the threaded queue's sync: one std::function handed over and
// waited for.
void BM_FloorMutexCondvarRoundTrip(benchmark::State& state) {
    BareWorker worker;
    int counter = 0;
    std::function<void()> work = [&counter] { ++counter; };
    worker.handOver(&work);
    worker.waitIdle();
    AllocationCounter counted;
    for (auto _ : state) {
        worker.handOver(&work);
        worker.waitIdle();
    }
    counted.report(state, 1);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_FloorMutexCondvarRoundTrip)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
