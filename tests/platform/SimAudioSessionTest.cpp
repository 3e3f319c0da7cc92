/*
 * Tests that a scripted failure of one simulated audio session step returns an error and leaves
 * the session's state unchanged. The failure stays armed until failAt(std::nullopt) clears it.
 * Every call is recorded in order as a step, together with the category it carried and the error
 * it returned.
 */
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::AudioSessionCategory;
using platform::AudioSessionError;
using platform::AudioSessionMode;
using Session = platform::sim::SimAudioSession;
using Step = Session::Step;

TEST(SimAudioSessionTest, AFailingStepChangesNothingUntilTheScriptHealsIt) {
    platform::sim::World world;
    Session& session = world.audioSession();
    EXPECT_EQ(world.services()->audioSession.get(), &session);
    const Session::Category playback{AudioSessionCategory::playback, AudioSessionMode::standard, {true}};

    // An empty optional means success, so the session is now active.
    EXPECT_FALSE(session.setActive(true));
    const AudioSessionError refusal{3, "busy"};
    session.failAt(Step::setCategory, refusal);
    EXPECT_EQ(session.setCategory(playback.category, playback.mode, playback.options), std::optional(refusal));
    EXPECT_FALSE(session.category().has_value());
    // With no error given, the scripted failure carries scriptedFailureErrorCode, and the session
    // stays active.
    session.failAt(Step::deactivate);
    const auto scripted = session.setActive(false);
    ASSERT_TRUE(scripted.has_value());
    EXPECT_EQ(scripted->code, Session::scriptedFailureErrorCode);
    EXPECT_TRUE(session.isActive());
    // The deactivate fault is still armed, but setCategory succeeds and stores the category.
    EXPECT_FALSE(session.setCategory(playback.category, playback.mode, playback.options))
        << "only the named step fails";
    EXPECT_EQ(session.category(), std::optional(playback));

    session.failAt(std::nullopt);
    EXPECT_FALSE(session.setActive(false));
    EXPECT_FALSE(session.isActive());

    // Failed calls are recorded too: call 1 keeps the rejected category and the refusal, and call
    // 0 (the activation) carries no category.
    const auto calls = session.calls();
    const std::vector<Step> steps{Step::activate, Step::setCategory, Step::deactivate, Step::setCategory,
                                  Step::deactivate};
    EXPECT_EQ(session.steps(), steps);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].category, std::optional(playback));
    EXPECT_EQ(calls[1].error, std::optional(refusal));
    EXPECT_FALSE(calls[0].category.has_value());
    EXPECT_FALSE(calls[3].error.has_value());
}

} // namespace

} // namespace ORVANE_UNITY_ID
