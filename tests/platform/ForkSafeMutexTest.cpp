#include "platform/ForkSafeMutex.hpp"
#include "support/ChildProcess.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

// Threads that keep `guarded` locked within sections, each for a stretch of
// about 20 µs at a time, until destroyed. They allocate nothing: their
// children may be checked in every build.
class SectionHolders {
public:
    SectionHolders(std::mutex& guarded, int count) {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this, &guarded] {
                while (!done_.load()) {
                    platform::SectionLock lock(guarded);
                    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
                    while (std::chrono::steady_clock::now() < until) {
                    }
                }
            });
        }
    }
    ~SectionHolders() {
        done_ = true;
        for (auto& thread : threads_) thread.join();
    }

private:
    std::atomic<bool> done_{false};
    std::vector<std::thread> threads_;
};

// `forkers` threads fork `each` children apiece, all at once; each child
// answers whether it found `guarded` free. How many did not.
int childrenFindingItHeld(std::mutex& guarded, int forkers, int each) {
    std::atomic<int> held{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < forkers; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < each; ++j) {
                const pid_t child = ::fork();
                if (child == 0) ::_exit(guarded.try_lock() ? 0 : 1);
                if (child < 0 || testsupport::waitForForkedChild(child, std::chrono::seconds(30)) != 0) ++held;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    return held.load();
}

// Before, children of the second of two forks at once found the mutex held:
// that fork passed its wait for the sections while the first was under way,
// and the first one's end let new sections begin before the second copied
// the process.
TEST(ForkSafeMutexTest, ChildrenOfThreadsForkingAtOnceFindASectionLockFree) {
    std::mutex guarded;
    int held = 0;
    {
        SectionHolders holders(guarded, 3);
        held = childrenFindingItHeld(guarded, 3, 60);
    }
    EXPECT_EQ(held, 0) << "of 180 children";
}

// A fork made within a section waits for the other threads' sections alone:
// its own section goes on in the child, where the mutex it holds is still
// its own.
TEST(ForkSafeMutexTest, AForkWithinASectionWaitsOnlyForTheOtherThreads) {
    std::mutex guarded;
    std::mutex own;
    int ended = -1;
    {
        SectionHolders holders(guarded, 2);
        platform::SectionLock lock(own);
        const pid_t child = ::fork();
        if (child == 0) ::_exit(guarded.try_lock() && !own.try_lock() ? 0 : 1);
        ended = testsupport::waitForForkedChild(child, std::chrono::seconds(30));
    }
    EXPECT_EQ(ended, 0);
}

} // namespace

} // namespace ORVANE_UNITY_ID
