/*
 * Checks how the motion-analysis generator hands records to a recording analytics manager. A
 * direct send goes out at once. A held record goes once it has both its motion states and its
 * release, in either order, or when its time limit runs out. A dropped record never goes. Each
 * held record keeps a background-task token from the fixture's task manager until it is sent or
 * dropped, and the simulated world's clock drives the limit.
 */
#include "VayloAnalytics/log/LogGeneratorMotionAnalysis.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "../RecordingAnalyticsManager.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace vaylo;
using Json = nlohmann::ordered_json;

class LogGeneratorMotionAnalysisTest : public ::testing::Test {
protected:
    // Holds the fixture's record with empty extra arguments, a fresh token and the given limit, in
    // the units world.advance takes. With the default, a record still waiting goes without states
    // once the clock has moved 10 past the hold.
    std::shared_ptr<LogGeneratorMotionAnalysis::HeldLog> hold(double limit = 10.0) {
        return generator.holdLog(log, {}, {}, {}, tasks.start({}), orvane::DispatchQueueUtils::userInitiated(), limit);
    }
    // Encodes the record sent at the given index, expecting encode to report no error, and returns
    // its motion-state list. at() throws when fewer records were sent.
    Json motionStatesSent(std::size_t index) {
        Json json;
        EXPECT_FALSE(analytics->logs.at(index)->encode(json).has_value());
        return json["data"]["motion_states"];
    }

    platform::sim::World world;
    testsupport::ScopedLogCapture logs;
    std::shared_ptr<test::RecordingAnalyticsManager> analytics = std::make_shared<test::RecordingAnalyticsManager>();
    LogGeneratorMotionAnalysis generator{analytics};
    orvane::BackgroundTaskManager tasks{world.services()->application, "vaylo.motion.analysis"};
    MotionAnalysisLog log{1000, 5000, 1, 2, 3, 1, 2, 3, 1, MotionAnalysisLogState::locatedState};
    std::vector<std::shared_ptr<MotionState>> walking{
        std::make_shared<MotionState>(orvane::MotionType::WALKING, 50.0, 1000, 5000)};
};

TEST_F(LogGeneratorMotionAnalysisTest, SendLogHandsOneRecordOverWithoutAskingForAnUpload) {
    generator.sendLog(log, {}, {}, walking, {});
    ASSERT_EQ(analytics->calls, (std::vector<std::string>{"send"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<VayloLogMotionAnalysis>(analytics->logs[0]));
    EXPECT_EQ(motionStatesSent(0).size(), 1u);
}

TEST_F(LogGeneratorMotionAnalysisTest, AHeldRecordGoesOnceItsStatesAreKnownAndItsRowIsGoneInEitherOrder) {
    auto statesFirst = hold();
    statesFirst->setMotionStates(walking);
    EXPECT_TRUE(analytics->logs.empty());
    statesFirst->release();
    auto releaseFirst = hold();
    releaseFirst->release();
    EXPECT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(tasks.heldTokenCount(), 1u); // the second still waits
    // The first answer, even an empty one, completes the already released record. It goes with an
    // empty state list and frees the last token.
    releaseFirst->setMotionStates({});
    releaseFirst->setMotionStates(walking); // too late
    ASSERT_EQ(analytics->logs.size(), 2u);
    EXPECT_EQ(motionStatesSent(0).size(), 1u);
    EXPECT_EQ(motionStatesSent(1), Json::array());
    EXPECT_EQ(tasks.heldTokenCount(), 0u);

    world.advance(10); // the limits find both sent
    EXPECT_EQ(analytics->logs.size(), 2u);
    EXPECT_FALSE(logs->contains("waiting limit"));
}

TEST_F(LogGeneratorMotionAnalysisTest, AtTheLimitTheRecordGoesWithoutStatesAndALaterAnswerIsIgnored) {
    auto held = hold(10.0);
    held->release();
    world.advance(9.999);
    EXPECT_TRUE(analytics->logs.empty());
    // The record goes exactly when 10 has elapsed since the hold: 9.999 plus 0.001.
    world.advance(0.001);
    ASSERT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(motionStatesSent(0), Json::array());
    EXPECT_EQ(logs->matching("waiting limit").size(), 1u);
    EXPECT_EQ(logs->matching("waiting limit")[0].level, orvane::LogLevel::debug);

    // The record has already gone without states, so this answer changes neither the count nor the
    // sent list.
    held->setMotionStates(walking);
    EXPECT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(motionStatesSent(0), Json::array());
}

TEST_F(LogGeneratorMotionAnalysisTest, ADroppedRecordNeverGoesAndGivesUpItsToken) {
    auto held = hold();
    held->setMotionStates(walking);
    // Dropping after the states are set still stops the send, and the later release does not bring
    // it back.
    held->drop();
    held->release();
    world.advance(60);
    EXPECT_TRUE(analytics->logs.empty());
    EXPECT_EQ(tasks.heldTokenCount(), 0u);
    // Equal counts show that the token's background task was ended and not only forgotten.
    EXPECT_EQ(world.application().backgroundTasksBegun(), world.application().backgroundTasksEnded());
}

} // namespace

} // namespace ORVANE_UNITY_ID
