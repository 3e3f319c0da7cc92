/*
 * Checks platform::Task, which holds one callable and runs it when called: small callables are
 * kept inline and larger ones elsewhere, as storedInline tells at compile time, and the typed test
 * runs once for each storage. Moving, assigning over, assigning nullptr and destroying each leave
 * one holder of the callable or release it, and a mutable callable keeps its state across runs and
 * moves.
 */
#include "platform/Task.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::Task;

// Counts its runs and tells, through `alive`, how many copies of it exist.
// `Bytes` of padding decide where a Task keeps it.
template <std::size_t Bytes>
struct Probe {
    // Copies of a probe share this pointer, so its use count tells how many copies a Task keeps.
    std::shared_ptr<int> alive;
    int* runs;
    // With 16 bytes a probe is stored inline and with 64 it is not; the asserts below pin that.
    std::array<char, Bytes> padding{};
    void operator()() { ++*runs; }
};

static_assert(Task::storedInline<Probe<16>>);
static_assert(!Task::storedInline<Probe<64>>);
// What a queue posts: its own pointer and the caller's std::function.
static_assert(Task::storedInline<std::pair<const void*, std::function<void()>>>);

template <typename T>
class TaskStorageTest : public ::testing::Test {};
using Probes = ::testing::Types<Probe<16>, Probe<64>>;
// Each typed test runs with both probes, covering both storages.
TYPED_TEST_SUITE(TaskStorageTest, Probes);

TYPED_TEST(TaskStorageTest, MovesRunTheOneCallableAndEveryEndReleasesIt) {
    auto alive = std::make_shared<int>(0);
    int runs = 0;
    std::weak_ptr<int> watch = alive;
    Task first(TypeParam{std::move(alive), &runs});
    first();
    Task second(std::move(first));
    // A moved-from Task tests false, and the callable now in second adds one run per call.
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    second();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(watch.use_count(), 1) << "moving leaves one holder";

    Task third;
    third = std::move(second);
    third();
    EXPECT_EQ(runs, 3);
    third = nullptr;
    EXPECT_TRUE(watch.expired()) << "clearing releases the callable";

    auto old = std::make_shared<int>(0);
    std::weak_ptr<int> watchOld = old;
    auto kept = std::make_shared<int>(0);
    std::weak_ptr<int> watchKept = kept;
    {
        Task replaced(TypeParam{std::move(old), &runs});
        replaced = Task(TypeParam{std::move(kept), &runs});
        EXPECT_TRUE(watchOld.expired()) << "assigning over a task releases what it held";
        replaced();
        EXPECT_EQ(runs, 4);
        EXPECT_FALSE(watchKept.expired());
    }
    EXPECT_TRUE(watchKept.expired()) << "destroying releases the callable";
}

TEST(TaskTest, AMutableCallableKeepsItsStateAcrossRunsAndMoves) {
    std::vector<int> seen;
    // The lambda counts in its own capture; the run after the move yielding 2 shows the state
    // moved with it rather than restarting.
    Task task([&seen, count = 0]() mutable { seen.push_back(++count); });
    task();
    Task moved(std::move(task));
    moved();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

} // namespace

} // namespace ORVANE_UNITY_ID
