/*
 * Tests the proximity strategies "=", ">=" and "<=" and the basic time-reset strategy. Each test
 * drives updateInAppActionConditionsParameter on parameters built from TestInAppAction, then reads
 * back the validity, readiness and status flags the strategy writes. The tests cover the
 * hysteresis counts, the in-proximity truth table, the return from done to waiting, reset times
 * given in milliseconds, and the file, function and line of each log entry. Every test first sets
 * up a sim World in scope.
 */
#include "InAppTestSupport.hpp"

#include "OrvaneActions/inappaction/conditions/InAppActionConditionsBasic.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsEqual.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsInferior.hpp"
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsSuperior.hpp"
#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameterProximity.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::InAppActionConditionsParameter;
using orvane::InAppActionConditionsParameterProximity;
using orvane::InAppActionStatus;

using actionstest::TestInAppAction;

// A TimeProvider whose time the test moves by hand. It starts at 1000, so each reset deadline is
// an exact number (1000 + 60 = 1060).
class SetClock final : public orvane::TimeProvider {
public:
    double getTime() const override { return now; }
    double now = 1000.0;
};

// The cache's counts: valid after more than 3 agreeing updates, invalid after
// more than 8.
TEST(InAppActionConditionsTest, TheEqualConditionFollowsProximityWithHysteresis) {
    platform::sim::World world;
    // The arguments are the reset count and then the before-action count, as the log line in the
    // last test shows ("maxCountProxToReset: 8 - maxCountProximityBeforeAction: 3").
    orvane::InAppActionConditionsEqual strategy(8, 3);
    // Current 2 against desired 2 under "=", so every update in the first loop agrees with
    // proximity.
    auto action = std::make_shared<TestInAppAction>(2, 2);
    auto parameter = std::make_shared<InAppActionConditionsParameterProximity>(action);
    std::vector<bool> valid;
    std::vector<bool> ready;
    // The counter reads 0 on the first update, so the fifth update sees 4. That is more than 3, so
    // the condition only turns valid there.
    for (int update = 1; update <= 5; ++update) {
        strategy.updateInAppActionConditionsParameter(parameter);
        valid.push_back(parameter->isConditionValid);
        ready.push_back(parameter->isReadyForAction);
    }
    EXPECT_EQ(valid, (std::vector<bool>{false, false, false, false, true}));
    // Readiness follows validity here because the parameter is still waiting for an action.
    EXPECT_EQ(ready, valid);

    // Current 3 no longer equals desired 2. Validity holds while the disagreeing count runs 0..8
    // and drops on the tenth update, when the count reaches 9, more than 8.
    action->setCurrent(3);
    valid.clear();
    for (int update = 1; update <= 10; ++update) {
        strategy.updateInAppActionConditionsParameter(parameter);
        valid.push_back(parameter->isConditionValid);
    }
    EXPECT_EQ(valid, (std::vector<bool>{true, true, true, true, true, true, true, true, true, false}));

    // A plain parameter: never valid, counters untouched.
    auto plain = std::make_shared<InAppActionConditionsParameter>(action);
    strategy.updateInAppActionConditionsParameter(plain);
    EXPECT_FALSE(plain->isConditionValid);
    EXPECT_FALSE(strategy.updateInProximityForAction(*plain));
}

TEST(InAppActionConditionsTest, TheInProximityTable) {
    platform::sim::World world;
    orvane::InAppActionConditionsEqual equal(8, 3);
    orvane::InAppActionConditionsSuperior superior(8, 3);
    orvane::InAppActionConditionsInferior inferior(8, 3);
    struct Row {
        std::int64_t desired;
        const char* equal;    // current 0..3
        const char* superior; // current 0..3
        const char* inferior; // current 0..3
    };
    // Each string holds one character per current class from 0 to 3. For desired 2: "=" is true
    // only at 2, ">=" at 2 and 3, "<=" at 1 and 2. Desired 7 and -1 give the same answers as
    // desired 3. Current 0 counts only for "=" with desired 0.
    const Row rows[] = {
        {0, "1000", "0000", "0000"}, {1, "0100", "0111", "0100"}, {2, "0010", "0011", "0110"},
        {3, "0001", "0001", "0111"}, {7, "0000", "0001", "0111"}, {-1, "0000", "0001", "0111"},
    };
    for (const auto& row : rows) {
        for (int current = 0; current <= 3; ++current) {
            // The two-argument constructor builds a "=" content, but each strategy here judges it
            // only by its current and desired classes.
            const TestInAppAction action(current, row.desired);
            SCOPED_TRACE("desired " + std::to_string(row.desired) + ", current " + std::to_string(current));
            // row.equal[current] picks the character for this current class. '1' means the
            // strategy must report proximity.
            EXPECT_EQ(equal.isInProximityForAction(action), row.equal[current] == '1');
            EXPECT_EQ(superior.isInProximityForAction(action), row.superior[current] == '1');
            EXPECT_EQ(inferior.isInProximityForAction(action), row.inferior[current] == '1');
        }
    }
    EXPECT_EQ(equal.getConditionsKey(), "=");
    EXPECT_EQ(superior.getConditionsKey(), ">=");
    EXPECT_EQ(inferior.getConditionsKey(), "<=");
    EXPECT_EQ(inferior.getInAppActionParameterClass(), "InAppActionConditionsParameterProximity");
    EXPECT_EQ(inferior.getApplicationNamespace(), "OrvaneActions");
}

// A done place returns to waiting when its condition fails, or when an update
// finds its reset time passed (a gap of more than maxTimeBeforeReset).
TEST(InAppActionConditionsTest, ADonePlaceWaitsAgainOnAFailedConditionOrAfterTheResetTime) {
    platform::sim::World world;
    auto clock = std::make_shared<SetClock>();
    // A reset time of 60 seconds. The first update sets the deadline to now plus 60, so 1000
    // becomes 1060.
    orvane::InAppActionConditionsBasic basic(60.0);
    basic.setTimeProvider(clock);
    auto parameter = std::make_shared<InAppActionConditionsParameter>(std::make_shared<TestInAppAction>(0, 0));
    basic.updateInAppActionConditionsParameter(parameter);
    EXPECT_TRUE(parameter->isConditionValid);
    EXPECT_TRUE(parameter->isReadyForAction);
    EXPECT_EQ(parameter->maxTimeBeforeActionDoneReset, 1060.0);

    // Each 50-second step stays within the 60-second gap. Every update pushes the deadline to now
    // plus 60, so the place stays done even past 1060.
    parameter->actionIsDone();
    for (int step = 0; step < 5; ++step) {
        clock->now += 50;
        basic.updateInAppActionConditionsParameter(parameter);
        EXPECT_EQ(parameter->inAppActionStatus, InAppActionStatus::done);
        EXPECT_FALSE(parameter->isReadyForAction);
    }
    // After the five steps the clock is 1250 and the deadline 1310. At 1310 the remaining time is
    // 0, which is not passed. The update moves the deadline on to 1370.
    clock->now += 60; // exactly the reset time: still done
    basic.updateInAppActionConditionsParameter(parameter);
    EXPECT_EQ(parameter->inAppActionStatus, InAppActionStatus::done);
    // At 1370.5 the remaining time is 1370 - 1370.5 = -0.5, which the captured log line reports,
    // so the status goes back to waiting.
    clock->now += 60.5;
    testsupport::ScopedLogCapture log;
    basic.updateInAppActionConditionsParameter(parameter);
    EXPECT_EQ(parameter->inAppActionStatus, InAppActionStatus::waitingForAction);
    EXPECT_TRUE(parameter->isReadyForAction);
    const auto lines = log->matching("Status: DONE");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].message(),
        "action Status: DONE - isConditionValid: true- time remaining before switching to WAITING_FOR_ACTION: -0.5");
    EXPECT_EQ(lines[0].file, "actions/OrvaneActions/inappaction/conditions/InAppActionConditionsDefault");
    EXPECT_EQ(lines[0].function, "updateInAppActionStatus(_:)");
    EXPECT_EQ(lines[0].line, 63);

    // Under "=", a done place whose condition fails waits again, not ready.
    orvane::InAppActionConditionsEqual equal(8, 3);
    equal.setTimeProvider(clock);
    // Current 1 against desired 2 fails "=". The far deadline on the next lines shows that the
    // failed condition alone sends the place back to waiting, and it is then not ready.
    auto proximity = std::make_shared<InAppActionConditionsParameterProximity>(std::make_shared<TestInAppAction>(1, 2));
    proximity->actionIsDone();
    proximity->maxTimeBeforeActionDoneReset = clock->now + 1000;
    equal.updateInAppActionConditionsParameter(proximity);
    EXPECT_EQ(proximity->inAppActionStatus, InAppActionStatus::waitingForAction);
    EXPECT_FALSE(proximity->isReadyForAction);
}

TEST(InAppActionConditionsTest, SettingsInMillisecondsAndTheTraceLines) {
    platform::sim::World world;
    orvane::InAppActionConditionsEqual equal(8, 3);
    // The default reset time is 60 seconds. Parameters are given in milliseconds, so 30000 becomes
    // 30.0.
    EXPECT_EQ(equal.getMaxTimeBeforeReset(), 60.0);
    equal.updateParameters(std::make_shared<orvane::InAppActionConditionsParameters>(30000));
    EXPECT_EQ(equal.getMaxTimeBeforeReset(), 30.0);
    // An absent value leaves the previous reset time in place rather than restoring the default.
    equal.updateParameters(std::make_shared<orvane::InAppActionConditionsParameters>(std::nullopt));
    EXPECT_EQ(equal.getMaxTimeBeforeReset(), 30.0);

    testsupport::ScopedLogCapture log;
    orvane::InAppActionConditionsSuperior superior(8, 3);
    // Current 2 against desired 1 is in proximity for ">=", but on this first update the count is
    // 0, so the condition is not yet valid.
    superior.updateInAppActionConditionsParameter(
        std::make_shared<InAppActionConditionsParameterProximity>(std::make_shared<TestInAppAction>(2, 1)));
    const auto entries = log->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message(), "place - currentProx: 2 - desiredProx: 1");
    EXPECT_EQ(entries[0].file, "actions/OrvaneActions/inappaction/conditions/InAppActionConditionsSuperior");
    EXPECT_EQ(entries[0].line, 28);
    EXPECT_EQ(entries[1].message(), "place: isConditionValid: false - countSameProx: 0 - maxCountProxToReset: 8 - "
                                    "maxCountProximityBeforeAction: 3) isInProximityForActions: true");
    // The second entry carries the Equal strategy's file and function, though a superior strategy
    // made it.
    EXPECT_EQ(entries[1].file, "actions/OrvaneActions/inappaction/conditions/InAppActionConditionsEqual");
    EXPECT_EQ(entries[1].function, "isConditionValid(_:)");
    EXPECT_EQ(entries[1].line, 54);
}

} // namespace

} // namespace ORVANE_UNITY_ID
