#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "platform/Platform.hpp"
#include "platform/TaskRunner.hpp"
#include "platform/linux/LinuxServices.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "platform/sim/World.hpp"
#include "support/ChildProcess.hpp"
#include "support/RunDetached.hpp"
#include "support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using orvane::DispatchQueue;
using orvane::DispatchQueueUtils;
using testsupport::runDetached;
using namespace std::chrono_literals;

// A generous bound for waits on other threads: past it, the test fails.
constexpr auto bound = 10s;

// Threaded runners; before making the first one it runs `onFirstCreate`.
class HookedRunnerFactory final : public platform::TaskRunnerFactory {
public:
    explicit HookedRunnerFactory(std::function<void()> onFirstCreate) : onFirstCreate_(std::move(onFirstCreate)) {}
    std::shared_ptr<platform::TaskRunner> createSerialRunner(const std::string& label) override {
        std::call_once(once_, onFirstCreate_);
        return threaded_.createSerialRunner(label);
    }

private:
    std::function<void()> onFirstCreate_;
    std::once_flag once_;
    platform::linuxos::ThreadedTaskRunnerFactory threaded_;
};

// Linux services over a temporary folder; the platform installed before the
// test is put back after it.
class LinuxSharedQueuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::services();
        folder_ = temporary_.path();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { platform::install(previous_); }

    platform::sim::World world_; // keeps the test off the real data folder until it installs its own
    std::shared_ptr<const platform::Services> previous_;
    testsupport::TemporaryFolder temporary_{"orvane-queues"};
    fs::path folder_;
};

TEST_F(LinuxSharedQueuesTest, WorkOfTheReplacedMainQueueMayAskForMainWhileItIsReplaced) {
    platform::install(platform::linuxos::makeDefaultServices(folder_ / "first"));
    struct Steps {
        std::promise<void> started;
        std::promise<void> gate;
        std::promise<std::shared_ptr<DispatchQueue>> askedAgain;
    };
    auto steps = std::make_shared<Steps>();
    auto started = steps->started.get_future();
    auto askedAgain = steps->askedAgain.get_future();
    // Once the gate opens, this work of the first main queue asks for main()
    // again; the shared slot holds the queue's only reference.
    DispatchQueueUtils::main()->async([steps, opened = steps->gate.get_future().share()] {
        steps->started.set_value();
        opened.wait();
        steps->askedAgain.set_value(DispatchQueueUtils::main());
    });
    ASSERT_EQ(started.wait_for(bound), std::future_status::ready);

    // The second platform opens the gate while main() builds its queue, so the
    // old work asks for main() while the first queue is being replaced.
    auto second = platform::linuxos::makeDefaultServices(folder_ / "second");
    second->runners = std::make_shared<HookedRunnerFactory>([steps] { steps->gate.set_value(); });
    platform::install(second);
    auto replaced = runDetached([] { return DispatchQueueUtils::main(); });
    if (replaced.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "main() deadlocks with the work of the queue it replaces";
        // The stuck threads hold the shared queues' lock: every later test of
        // this binary would hang on it.
        std::fflush(stdout);
        std::_Exit(EXIT_FAILURE);
    }
    const auto newMain = replaced.get();
    ASSERT_EQ(askedAgain.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(askedAgain.get(), newMain) << "the old work sees the new main queue";
}

// The runners are the host's: they may wait for a thread of their own that
// forks while a shared queue asks them for a runner.
TEST_F(LinuxSharedQueuesTest, TheRunnersMayWaitForAThreadThatForks) {
    std::atomic<bool> forkedInTime{false};
    auto services = platform::linuxos::makeDefaultServices(folder_);
    services->runners =
        std::make_shared<HookedRunnerFactory>([&] { forkedInTime = testsupport::forkOnAnotherThread(bound); });
    platform::install(services);
    EXPECT_NE(DispatchQueueUtils::userInitiated(), nullptr);
    EXPECT_TRUE(forkedInTime) << "a fork waited for the shared queue being made";
}

} // namespace

} // namespace ORVANE_UNITY_ID
