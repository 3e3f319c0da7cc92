#include "OrvaneCommon/AtomicSharedPtr.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AtomicSharedPtr;

TEST(AtomicSharedPtrTest, AReplacedValueIsReleasedOutsideTheLock) {
    // The replaced value's destructor reads the holder again, as a delegate
    // released by a new registration may: inside the lock it would deadlock.
    AtomicSharedPtr<int> holder;
    std::shared_ptr<int> seenByTheOldValue;
    bool released = false;
    holder.store(std::shared_ptr<int>(new int(1), [&](int* old) {
        seenByTheOldValue = holder.load();
        released = true;
        delete old;
    }));
    holder.store(std::make_shared<int>(2));
    ASSERT_TRUE(released);
    ASSERT_NE(seenByTheOldValue, nullptr);
    EXPECT_EQ(*seenByTheOldValue, 2);
    EXPECT_EQ(*holder.load(), 2);
}

TEST(AtomicSharedPtrTest, ALoadAlwaysSeesAWholeValueThatWasStored) {
    // Each value holds its own number twice: a load must never mix two.
    struct Pair {
        int first;
        int second;
    };
    AtomicSharedPtr<const Pair> holder(std::make_shared<const Pair>(Pair{0, 0}));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 20000; ++i) holder.store(std::make_shared<const Pair>(Pair{i, i}));
        done = true;
    });
    int last = 0;
    bool mixed = false;
    bool backwards = false;
    while (!done) {
        const auto value = holder.load(std::memory_order_acquire);
        mixed = mixed || value->first != value->second;
        backwards = backwards || value->first < last; // stores are seen in their order
        last = value->first;
    }
    writer.join();
    EXPECT_FALSE(mixed);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(holder.load()->first, 20000);
}

} // namespace

} // namespace ORVANE_UNITY_ID
