#include "host/RecordingApplication.hpp"

#include "HostTestSupport.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace ORVANE_UNITY_ID {

namespace {

TEST(RecordingApplicationTest, WritesEachOpenedUrlWhenItsCompletionComesAndPassesTheAnswerOn) {
    platform::sim::World world;
    world.application().setOpenableSchemes({"myapp"});
    std::ostringstream out;
    // The clock is fixed at 0, since no line's time is checked.
    auto account = std::make_shared<host::Account>(out, host::Account::Format::json, [] { return 0.0; });
    host::RecordingApplication app(world.services()->application, account);

    EXPECT_TRUE(app.canOpenURL("myapp://offer"));
    std::vector<bool> answers;
    app.openURL("myapp://offer", [&](bool opened) { answers.push_back(opened); });
    // Called without a completion, yet it is still forwarded and written.
    app.openURL("https://elsewhere");

    // Only the first call had a completion, so there is exactly one answer.
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(world.application().openedURLs(), (std::vector<std::string>{"myapp://offer", "https://elsewhere"}));
    const auto lines = hosttest::ofKind(hosttest::jsonLines(out.str()), "url");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["message"], "opened myapp://offer");
    EXPECT_EQ(lines[0]["action"], "opened");
    EXPECT_EQ(lines[0]["url"], "myapp://offer");
    EXPECT_EQ(lines[1]["message"], "not opened https://elsewhere");
    EXPECT_EQ(lines[1]["action"], "notOpened");
}

} // namespace

} // namespace ORVANE_UNITY_ID
