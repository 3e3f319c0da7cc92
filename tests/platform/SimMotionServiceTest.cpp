/*
 * Exercises the simulated motion service that a sim World owns, reached through the fixture's
 * reference into that world. Live activity updates go to whichever handler was started last, and
 * pushActivity reports whether a handler took the value; denial or a stop makes it refuse. History
 * queries either wait until the test answers them one by one, oldest first, or are answered from a
 * scripted list cut to each query's window and posted to the world's task loop. A query made while
 * activity is unavailable or unauthorized gets one error answer and does not stay pending.
 */
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::MotionActivity;
using platform::MotionAuthorizationStatus;
using platform::MotionError;

// Walking and stationary are set as opposites, so two activities with the same start date can
// still be told apart, as the tie check on scripted history does.
MotionActivity activityAt(double startDate, bool walking = true) {
    MotionActivity activity;
    activity.startDate = startDate;
    activity.walking = walking;
    activity.stationary = !walking;
    return activity;
}

// Records every call of a history handler.
struct HistoryAnswers {
    // Kept in step with errors: each handler call appends to both vectors, so index i of each
    // belongs to the same answer and either size counts the answers.
    std::vector<std::optional<std::vector<MotionActivity>>> activities;
    std::vector<std::optional<MotionError>> errors;

    // The handler captures this, so the HistoryAnswers must outlive every call of it; each test
    // keeps it in scope until its queries are answered.
    platform::MotionService::HistoryHandler handler() {
        return [this](std::optional<std::vector<MotionActivity>> a, std::optional<MotionError> e) {
            activities.push_back(std::move(a));
            errors.push_back(std::move(e));
        };
    }
};

class SimMotionServiceTest : public ::testing::Test {
protected:
    platform::sim::World world;
    // Bound after world because members initialize in declaration order; putting this line first
    // would read an unbuilt World.
    platform::sim::SimMotionService& motion = world.motion();
};

// The start count reaches two because the second start replaces the first without a stop; only the
// explicit stop is counted. A pushed nullopt still reaches the live handler, which logs it as
// "none".
TEST_F(SimMotionServiceTest, ANewStartReplacesTheLiveHandlerAndStopEndsIt) {
    std::vector<std::string> seen;
    motion.startActivityUpdates([&](std::optional<MotionActivity>) { seen.push_back("first"); });
    EXPECT_TRUE(motion.pushActivity(activityAt(1)));
    motion.startActivityUpdates([&](std::optional<MotionActivity> a) { seen.push_back(a ? "second" : "none"); });
    EXPECT_TRUE(motion.pushActivity(activityAt(2)));
    EXPECT_TRUE(motion.pushActivity(std::nullopt));

    // Denial makes a push fail even with a handler live; authorization is restored before stopping
    // so the later false push shows the effect of the stop alone.
    motion.setAuthorizationStatus(MotionAuthorizationStatus::denied);
    EXPECT_FALSE(motion.pushActivity(activityAt(3)));
    motion.setAuthorizationStatus(MotionAuthorizationStatus::authorized);
    motion.stopActivityUpdates();
    EXPECT_FALSE(motion.pushActivity(activityAt(4)));

    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "none"}));
    EXPECT_EQ(motion.activityUpdateStartCount(), 2u);
    EXPECT_EQ(motion.activityUpdateStopCount(), 1u);
    EXPECT_FALSE(motion.isUpdatingActivities());
}

TEST_F(SimMotionServiceTest, WaitingQueriesAreAnsweredOnceInOrderWhenTheTestAnswers) {
    HistoryAnswers first, second;
    // Neither query is answered by runUntilIdle: with no scripted history they wait for
    // answerNextHistoryQuery.
    motion.queryActivities(10, 20, first.handler());
    motion.queryActivities(30, 40, second.handler());
    world.runUntilIdle();
    EXPECT_TRUE(first.activities.empty());
    EXPECT_EQ(motion.pendingHistoryQueryCount(), 2u);

    // The oldest waiting query is answered inside this call, not through the task loop, and gets
    // both the activities and the error passed here.
    EXPECT_TRUE(motion.answerNextHistoryQuery(std::vector<MotionActivity>{activityAt(12)}, MotionError{1, "partial"}));
    ASSERT_EQ(first.activities.size(), 1u);
    EXPECT_EQ(first.activities[0]->size(), 1u); // both activities and an error
    EXPECT_EQ(first.errors[0]->localizedDescription, "partial");
    EXPECT_TRUE(second.activities.empty());

    EXPECT_TRUE(motion.answerNextHistoryQuery(std::nullopt));
    EXPECT_FALSE(motion.answerNextHistoryQuery(std::nullopt)); // nobody waits
    // No further answers appear: each query was answered once, the second by the nullopt answer
    // alone.
    world.runUntilIdle();
    EXPECT_EQ(first.activities.size(), 1u);
    EXPECT_EQ(second.activities.size(), 1u);
    EXPECT_EQ(motion.historyQueries().size(), 2u);
    EXPECT_EQ(motion.historyQueries()[1].from, 30);
}

TEST_F(SimMotionServiceTest, ScriptedHistoryAnswersEachQueryLaterWithTheActivitiesOfItsWindow) {
    HistoryAnswers waiting, later;
    motion.queryActivities(0, 100, waiting.handler());
    // Worked example: window 0 to 100 keeps the activities at 50, 5 and 5 and drops 150, sorted by
    // start date to 5, 5, 50, with the walking one first since it was listed first.
    motion.answerHistoryQueriesFrom({activityAt(50), activityAt(5), activityAt(150), activityAt(5, false)});
    ASSERT_EQ(waiting.activities.size(), 1u); // the waiting query is answered on the spot
    ASSERT_EQ(waiting.activities[0]->size(), 3u);
    EXPECT_EQ((*waiting.activities[0])[0].startDate, 5);
    EXPECT_TRUE((*waiting.activities[0])[0].walking); // ties keep their order
    EXPECT_EQ((*waiting.activities[0])[2].startDate, 50);

    // Only the activity at 150 lies in the 100-to-200 window, so the later answer holds one
    // activity and no error.
    motion.queryActivities(100, 200, later.handler());
    EXPECT_TRUE(later.activities.empty()); // never inside the kit's call
    world.runUntilIdle();
    ASSERT_EQ(later.activities.size(), 1u);
    ASSERT_TRUE(later.activities[0]);
    EXPECT_EQ(later.activities[0]->size(), 1u);
    EXPECT_FALSE(later.errors[0]);
    // A second drain adds nothing: a scripted answer is posted once per query.
    world.runUntilIdle();
    EXPECT_EQ(later.activities.size(), 1u);
}

TEST_F(SimMotionServiceTest, AQueryWhileUnavailableIsAnsweredExactlyOnceWithAnError) {
    struct Case {
        bool available;
        MotionAuthorizationStatus status;
        int code;
    };
    // The loop reuses one service: the second case sets availability back to true so only the
    // denial decides its error code.
    for (const auto& c :
         {Case{false, MotionAuthorizationStatus::authorized, platform::sim::SimMotionService::notAvailableErrorCode},
          Case{true, MotionAuthorizationStatus::denied, platform::sim::SimMotionService::notAuthorizedErrorCode}}) {
        motion.setActivityAvailable(c.available);
        motion.setAuthorizationStatus(c.status);
        HistoryAnswers answers;
        motion.queryActivities(0, 10, answers.handler());
        // Two drains make sure a second, late error answer would be caught.
        world.runUntilIdle();
        world.runUntilIdle();
        ASSERT_EQ(answers.errors.size(), 1u);
        EXPECT_FALSE(answers.activities[0]);
        ASSERT_TRUE(answers.errors[0]);
        EXPECT_EQ(answers.errors[0]->code, c.code);
        EXPECT_EQ(motion.pendingHistoryQueryCount(), 0u);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
