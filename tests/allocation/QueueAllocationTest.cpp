// Heap allocations on the kit's queue path, counted by the global operator
// new that OrvaneCountingNew puts in this program.
#include "OrvaneCommon/DispatchQueue.hpp"
#include "counting/HeapAllocations.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::DispatchQueue;

struct Case {
    std::string name;
    // Hands one piece of work to the queue, building the work in the call as
    // kit code does; the work adds to `runs`.
    std::function<void(DispatchQueue&, int& runs)> submit;
    // Most allocations per submission, from building the work to its run.
    std::uint64_t most;
};

// Fits std::function's own buffer.
void submitSmall(DispatchQueue& queue, int& runs) {
    queue.async([&runs] { ++runs; });
}
// Too large for std::function's buffer: the std::function holding it is
// the one allocation.
void submitLarge(DispatchQueue& queue, int& runs) {
    std::array<int, 8> values{0, 0, 0, 0, 0, 0, 0, 1};
    queue.async([&runs, values] { runs += values[7]; });
}

TEST(QueueAllocationTest, AQueueOnTheSimulatedSchedulerAllocatesAtMostOnceFromSubmissionToRun) {
    const Case cases[] = {
        {"async, small capture", submitSmall, 0},
        {"async, large capture", submitLarge, 1},
        {"async of a work item",
         [](DispatchQueue& queue, int& runs) {
             queue.async(std::make_shared<orvane::DispatchWorkItem>([&runs] { ++runs; }));
         },
         1},
        {"asyncAfter (the work item it answers)",
         [](DispatchQueue& queue, int& runs) { queue.asyncAfter(0.5, [&runs] { ++runs; }); }, 1},
        {"sync from outside", [](DispatchQueue& queue, int& runs) { queue.sync([&runs] { ++runs; }); }, 0},
    };
    constexpr int perRound = 32;
    for (const auto& c : cases) {
        platform::sim::World world;
        auto queue = DispatchQueue::create("q");
        int runs = 0;
        // The first round sizes the scheduler's and the queue's reusable storage.
        std::uint64_t counted = 0;
        for (int round = 0; round < 2; ++round) {
            const auto before = testsupport::heapAllocations();
            for (int i = 0; i < perRound; ++i) c.submit(*queue, runs);
            world.advance(1.0);
            counted = testsupport::heapAllocations() - before;
        }
        EXPECT_EQ(runs, 2 * perRound) << c.name;
        EXPECT_LE(counted, c.most * perRound) << c.name;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
