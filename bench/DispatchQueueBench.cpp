// Cost of the kit's queue primitives on the simulated scheduler.
#include "OrvaneCommon/DispatchQueue.hpp"
#include "platform/sim/World.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_SyncFromOutside(benchmark::State& state) {
    platform::sim::World world;
    auto queue = orvane::DispatchQueue::create("bench");
    int counter = 0;
    for (auto _ : state) queue->sync([&] { ++counter; });
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncFromOutside);

void BM_AsyncThenDrain(benchmark::State& state) {
    platform::sim::World world;
    auto queue = orvane::DispatchQueue::create("bench");
    int counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) queue->async([&] { ++counter; });
        world.runUntilIdle();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_AsyncThenDrain);

} // namespace
