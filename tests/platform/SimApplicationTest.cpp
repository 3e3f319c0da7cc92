/*
 * Tests the simulated application and the World that installs it. They cover the bookkeeping of
 * background tasks (begun, ended, stray ends, expiry and refusal) and URL opening limited to
 * scripted schemes, with every URL recorded. They also check that a World installs its platform
 * services for its lifetime and puts back the previous ones, and that a platform call with nothing
 * installed stops the process with a message naming the install call.
 */
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

TEST(SimApplicationTest, BackgroundTasksAreCountedAndExpiryCallsTheHandler) {
    platform::sim::World world;
    auto& app = world.application();
    platform::BackgroundTaskIdentifier id = platform::invalidBackgroundTask;
    // id is captured by reference, so the expiry handler ends the id that beginBackgroundTask
    // returned.
    id = app.beginBackgroundTask("task", [&] { app.endBackgroundTask(id); });
    EXPECT_NE(id, platform::invalidBackgroundTask);
    EXPECT_EQ(app.openBackgroundTaskCount("task"), 1u);
    // The first expiry runs the handler, which ends the task. A second expiry finds no open task
    // and returns false.
    EXPECT_TRUE(app.expireBackgroundTask(id));
    EXPECT_FALSE(app.expireBackgroundTask(id));
    // The task is already ended, so this end counts as stray: 1 begun, 1 ended, 1 stray.
    app.endBackgroundTask(id); // second end of the same task
    EXPECT_EQ(app.backgroundTasksBegun(), 1u);
    EXPECT_EQ(app.backgroundTasksEnded(), 1u);
    EXPECT_EQ(app.strayBackgroundTaskEnds(), 1u);
    // When the application grants no background time, beginning a task returns the invalid
    // identifier.
    app.setGrantsBackgroundTime(false);
    EXPECT_EQ(app.beginBackgroundTask("task", nullptr), platform::invalidBackgroundTask);
}

TEST(SimApplicationTest, OpensAbsoluteUrlsOfScriptedSchemesAndRecordsEveryUrlInOrder) {
    platform::sim::World world;
    auto& app = world.application();
    EXPECT_FALSE(app.canOpenURL("https://example.test")); // no scheme opens by default

    // Schemes match regardless of case. The whole text must still be a URI with a colon after the
    // scheme, and the scheme must match in full.
    app.setOpenableSchemes({"https", "MyApp"});
    EXPECT_TRUE(app.canOpenURL("HTTPS://example.test"));
    EXPECT_TRUE(app.canOpenURL("myapp:offer/1"));
    EXPECT_FALSE(app.canOpenURL("ftp://example.test"));
    EXPECT_FALSE(app.canOpenURL("https://example.test/a b")); // openable scheme, not a URI
    EXPECT_FALSE(app.canOpenURL("https"));
    EXPECT_FALSE(app.canOpenURL("http://example.test")); // a prefix of a scheme is not it

    std::vector<std::pair<std::string, bool>> completions;
    // Each completion runs before openURL returns, reporting whether the URL opened; openedURLs
    // lists every URL in call order, failures included.
    for (const std::string url : {"myapp://x", "ftp://y", "not a url", "https://z"}) {
        app.openURL(url, [&completions, url](bool opened) { completions.emplace_back(url, opened); });
    }
    app.openURL("MYAPP:no-completion");
    const std::vector<std::pair<std::string, bool>> expected = {
        {"myapp://x", true}, {"ftp://y", false}, {"not a url", false}, {"https://z", true}};
    EXPECT_EQ(completions, expected); // each called once, before openURL returned
    EXPECT_EQ(app.openedURLs(),
              (std::vector<std::string>{"myapp://x", "ftp://y", "not a url", "https://z", "MYAPP:no-completion"}));

    app.setOpenableSchemes({});
    EXPECT_FALSE(app.canOpenURL("myapp://x"));
}

// Nested Worlds stack: each one installs its services on construction and restores the previous
// ones on destruction, down to none.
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
    // The expected message is a regular expression, so the parentheses are escaped.
    EXPECT_DEATH(platform::services(), "no platform services are installed: call "
                                       "platform::linuxos::installServices\\(\\) at start-up");
}

} // namespace

} // namespace ORVANE_UNITY_ID
