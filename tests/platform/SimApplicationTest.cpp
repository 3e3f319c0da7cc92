#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SimApplicationTest, BackgroundTasksAreCountedAndExpiryCallsTheHandler) {
    platform::sim::World world;
    auto& app = world.application();
    platform::BackgroundTaskIdentifier id = platform::invalidBackgroundTask;
    id = app.beginBackgroundTask("task", [&] { app.endBackgroundTask(id); });
    EXPECT_NE(id, platform::invalidBackgroundTask);
    EXPECT_EQ(app.openBackgroundTaskCount("task"), 1u);
    EXPECT_TRUE(app.expireBackgroundTask(id));
    EXPECT_FALSE(app.expireBackgroundTask(id));
    app.endBackgroundTask(id); // second end of the same task
    EXPECT_EQ(app.backgroundTasksBegun(), 1u);
    EXPECT_EQ(app.backgroundTasksEnded(), 1u);
    EXPECT_EQ(app.strayBackgroundTaskEnds(), 1u);
    app.setGrantsBackgroundTime(false);
    EXPECT_EQ(app.beginBackgroundTask("task", nullptr), platform::invalidBackgroundTask);
}

TEST(WorldTest, InstallsItselfAndPutsBackThePreviousPlatform) {
    ASSERT_EQ(platform::installedServices(), nullptr);
    {
        platform::sim::World outer;
        {
            platform::sim::World world;
            EXPECT_EQ(platform::services(), world.services());
            EXPECT_TRUE(std::filesystem::exists(world.files().applicationSupportDirectory()));
        }
        EXPECT_EQ(platform::services(), outer.services());
    }
    EXPECT_EQ(platform::installedServices(), nullptr);
}

TEST(WorldDeathTest, APlatformCallWithNothingInstalledNamesTheInstallCallAndStops) {
    ASSERT_EQ(platform::installedServices(), nullptr);
    EXPECT_DEATH(platform::services(), "no platform services are installed: call "
                                       "platform::linuxos::installServices\\(\\) at start-up");
}

} // namespace
