/*
 * Tests BackgroundTaskManager, which hands out tokens from start() and keeps one platform
 * background task open while any token is held. The first held token begins the task, and ending
 * or destroying the last one ends it. Expiry calls the handlers of the tokens still held, ends the
 * task and voids the tokens, and an optional time limit expires it on the simulated clock. The
 * simulated application counts tasks begun, ended and ended without being open, and the tests
 * compare these counts.
 */
#include "OrvaneCommon/BackgroundTaskManager.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "platform/linux/LinuxApplication.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::BackgroundTaskManager;

// Tasks are counted per name, so openBackgroundTaskCount(kName) sees only this manager's task.
constexpr const char* kName = "vaylo.motion.analysis";

std::shared_ptr<platform::Application> applicationOf(platform::sim::World& world) {
    return world.services()->application;
}

TEST(BackgroundTaskManagerTest, OnePlatformTaskStaysOpenWhileAnyTokenIsHeld) {
    platform::sim::World world;
    BackgroundTaskManager manager(applicationOf(world), kName);

    auto first = manager.start({});
    auto second = manager.start({});
    EXPECT_EQ(world.application().openBackgroundTaskCount(kName), 1u);
    EXPECT_EQ(manager.heldTokenCount(), 2u);

    // With the second token still held the task stays open; ending the first only lowers the held
    // count.
    first.end();
    first.end(); // a second end does nothing
    EXPECT_EQ(world.application().openBackgroundTaskCount(kName), 1u);
    {
        // Moving hands the hold over without ending anything, so the task ends only when moved
        // leaves its scope.
        auto moved = std::move(second);
        EXPECT_FALSE(second.isHeld());
        EXPECT_TRUE(moved.isHeld());
    } // the last share ends with its scope
    EXPECT_EQ(world.application().openBackgroundTaskCount(kName), 0u);
    EXPECT_EQ(world.application().backgroundTasksBegun(), 1u);
    EXPECT_EQ(world.application().backgroundTasksEnded(), 1u);
    EXPECT_EQ(world.application().strayBackgroundTaskEnds(), 0u);

    auto third = manager.start({}); // a later token begins a new task
    EXPECT_EQ(world.application().backgroundTasksBegun(), 2u);
}

TEST(BackgroundTaskManagerTest, ExpiryCallsTheHeldTokensHandlersEndsTheTaskAndVoidsTheTokens) {
    platform::sim::World world;
    BackgroundTaskManager manager(applicationOf(world), kName);
    std::vector<std::string> calls;

    // The token ended before expiry drops out: its handler is not called, and the others run in
    // the order they were started.
    auto a = manager.start([&] { calls.push_back("a"); });
    auto gone = manager.start([&] { calls.push_back("gone"); });
    auto b = manager.start([&] { calls.push_back("b"); });
    gone.end();

    EXPECT_EQ(world.application().expireAllBackgroundTasks(), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(world.application().openBackgroundTaskCount(kName), 0u);
    EXPECT_FALSE(a.isHeld());
    EXPECT_EQ(manager.heldTokenCount(), 0u);

    // Voided tokens end nothing: the task was ended once by expiry and no stray end follows.
    a.end();
    b.end();
    EXPECT_EQ(world.application().strayBackgroundTaskEnds(), 0u);
    EXPECT_EQ(world.application().backgroundTasksEnded(), 1u);

    auto later = manager.start([&] { calls.push_back("later"); });
    EXPECT_TRUE(manager.isTaskOpen());
    later.end();
    EXPECT_EQ(calls.size(), 2u); // an ended token's handler is never called
}

TEST(BackgroundTaskManagerTest, APlatformGrantingNoTimeStillHandsOutTokensAndIsAskedAgain) {
    platform::sim::World world;
    world.application().setGrantsBackgroundTime(false);
    BackgroundTaskManager manager(applicationOf(world), kName);

    // A refused task still yields a held token, and the next start asks the platform again instead
    // of remembering the refusal.
    auto refused = manager.start({});
    EXPECT_TRUE(refused.isHeld());
    EXPECT_FALSE(manager.isTaskOpen());

    world.application().setGrantsBackgroundTime(true);
    auto granted = manager.start({});
    EXPECT_TRUE(manager.isTaskOpen());
    refused.end();
    granted.end();
    EXPECT_EQ(world.application().backgroundTasksBegun(), world.application().backgroundTasksEnded());

    // The Linux application grants no time, so the token is held with no task open and its handler
    // is never called.
    BackgroundTaskManager onLinux(std::make_shared<platform::linuxos::LinuxApplication>(), kName);
    auto token = onLinux.start([] { FAIL() << "Linux grants no time, so nothing expires"; });
    EXPECT_TRUE(token.isHeld());
    EXPECT_FALSE(onLinux.isTaskOpen());
    token.end();
    EXPECT_EQ(onLinux.heldTokenCount(), 0u);
}

TEST(BackgroundTaskManagerTest, APositiveTimeOutExpiresTheTaskOnThePlatformClockAndZeroSetsNone) {
    platform::sim::World world;
    auto queue = orvane::DispatchQueueUtils::userInitiated();
    BackgroundTaskManager limited(applicationOf(world), "limited", queue, 30.0);
    BackgroundTaskManager unlimited(applicationOf(world), kName, queue, 0.0);
    int expired = 0;

    // The limited task expires at exactly 30 s: 29.999 s passes without it and the next 0.001 s
    // reaches it. The zero limit sets no timer, so an hour later its token is still held.
    auto token = limited.start([&] { ++expired; });
    auto open = unlimited.start([&] { ++expired; });
    world.advance(29.999);
    EXPECT_EQ(expired, 0);
    world.advance(0.001);
    EXPECT_EQ(expired, 1);
    EXPECT_FALSE(token.isHeld());
    EXPECT_EQ(world.application().openBackgroundTaskCount("limited"), 0u);

    world.advance(3600);
    EXPECT_TRUE(open.isHeld());

    // A task ended before its limit is not expired by the old timer.
    auto again = limited.start([&] { ++expired; }); // its timer is due 30 s on
    again.end();
    world.advance(10);
    // Time so far is 3630 s. The ended task's timer was due at 3660 s and the fresh one is due at
    // 3640 + 30 = 3670 s, so advancing to 3665 s passes only the old timer.
    auto fresh = limited.start([&] { ++expired; });
    world.advance(25); // past the old timer, before the new one
    EXPECT_TRUE(fresh.isHeld());
    EXPECT_EQ(expired, 1);
}

TEST(BackgroundTaskManagerTest, TokensOutliveTheirManager) {
    platform::sim::World world;
    BackgroundTaskManager::Token token;
    {
        BackgroundTaskManager manager(applicationOf(world), kName);
        token = manager.start({});
    }
    // Destroying the manager leaves the held token's task open; only ending the token closes it.
    EXPECT_EQ(world.application().openBackgroundTaskCount(kName), 1u);
    token.end();
    EXPECT_EQ(world.application().openBackgroundTaskCount(kName), 0u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
