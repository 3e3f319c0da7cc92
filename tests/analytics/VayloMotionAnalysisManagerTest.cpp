// The open log's transitions: locations, application states, nearby places,
// gates and the background task.
#include "MotionEngineFixture.hpp"

namespace ORVANE_UNITY_ID {

// The fixture's names live in ::motiontest, outside this source's own namespace.
using namespace ::motiontest;

namespace motiontest {
namespace {

// Unlike MotionGatesTest, which has no SetUp and so lets its tests check what happens before
// start() or call it themselves, this fixture always calls start() first.
class MotionTransitionsTest : public MotionEngineFixture {
protected:
    void SetUp() override { start(); }
};

// Each row feeds its steps in order and checks the resulting open log (last state and location
// count), the number of records sent to analytics and the number of stored locations. Rows sit on
// either side of the thresholds: 200 m, 25000 m, a 300000 ms gap and a timestamp 1 ms earlier than
// the log's end.
TEST_F(MotionTransitionsTest, LocationsMoveTheOpenLogAtEachThresholdAndTimeEdge) {
    // dt is the offset in ms from t0 and east the displacement in metres, both passed to feed.
    struct Step {
        std::int64_t dt;
        double east;
    };
    // records counts closed logs sent to analytics; stored counts locations kept in the location
    // table, which a dropped input does not add to.
    struct Row {
        const char* name;
        std::vector<Step> steps;
        State state;
        std::int64_t count;
        std::size_t records;
        std::size_t stored;
    };
    // Static rows measure from the centre of the points so far: after 0 and 150 the centre is 75,
    // so 275 is exactly 200 m away and stays, while 275.1 closes. Dynamic rows measure the step
    // from the last point: 300 to 500.1 is 200.1 m and stays dynamic, while 300 to 500 is 200.0 m
    // and closes.
    const std::vector<Row> rows{
        {"first location", {{0, 0}}, State::locatedState, 1, 0, 1},
        {"located: 200.0 m is static", {{0, 0}, {60000, 200}}, State::staticState, 2, 0, 2},
        {"located: 200.1 m is dynamic", {{0, 0}, {60000, 200.1}}, State::dynamicState, 2, 0, 2},
        {"located: 25000.0 m is dynamic", {{0, 0}, {60000, 25000}}, State::dynamicState, 2, 0, 2},
        {"located: 25000.1 m closes", {{0, 0}, {60000, 25000.1}}, State::locatedState, 1, 1, 2},
        {"located: the same timestamp is taken", {{0, 0}, {0, 10}}, State::staticState, 2, 0, 2},
        {"located: 1 ms earlier is dropped", {{60000, 0}, {59999, 10}}, State::locatedState, 1, 0, 1},
        {"located: 300000 ms later is taken", {{0, 0}, {300000, 0}}, State::staticState, 2, 0, 2},
        {"located: 300001 ms later closes", {{0, 0}, {300001, 0}}, State::locatedState, 1, 1, 2},
        {"static: 200.0 m from the centre", {{0, 0}, {1000, 150}, {2000, 275}}, State::staticState, 3, 0, 3},
        {"static: 200.1 m from the centre closes", {{0, 0}, {1000, 150}, {2000, 275.1}}, State::locatedState, 1, 1, 3},
        {"static: 300000 ms later is taken", {{0, 0}, {1000, 0}, {301000, 0}}, State::staticState, 3, 0, 3},
        {"static: 300001 ms later closes", {{0, 0}, {1000, 0}, {301001, 0}}, State::locatedState, 1, 1, 3},
        {"static: 1 ms earlier is dropped", {{0, 0}, {1000, 0}, {999, 0}}, State::staticState, 2, 0, 2},
        {"dynamic: a 200.1 m step", {{0, 0}, {1000, 300}, {2000, 500.1}}, State::dynamicState, 3, 0, 3},
        {"dynamic: a 200.0 m step closes", {{0, 0}, {1000, 300}, {2000, 500}}, State::locatedState, 1, 1, 3},
        {"dynamic: a 25000.0 m step", {{0, 0}, {1000, 300}, {2000, 25300}}, State::dynamicState, 3, 0, 3},
        {"dynamic: a 25000.1 m step closes", {{0, 0}, {1000, 300}, {2000, 25300.1}}, State::locatedState, 1, 1, 3},
        {"dynamic: 300000 ms later is taken", {{0, 0}, {1000, 300}, {301000, 600}}, State::dynamicState, 3, 0, 3},
        {"dynamic: 300001 ms later closes", {{0, 0}, {1000, 300}, {301001, 600}}, State::locatedState, 1, 1, 3},
    };
    // Logs, locations and captured records are wiped before each row, so every row starts with no
    // open log.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(logDao.deleteAllMotionAnalysisLogs());
        ASSERT_TRUE(locationDao.deleteAllLocations(std::nullopt, std::nullopt));
        analytics->logs.clear();
        for (const auto& step : row.steps) feed(step.dt, step.east);
        const auto [log, id] = openLog();
        ASSERT_TRUE(log);
        EXPECT_EQ(log->getLastState(), row.state);
        EXPECT_EQ(log->getLocationsCount(), row.count);
        EXPECT_EQ(analytics->logs.size(), row.records);
        EXPECT_EQ(storedLocations(), row.stored);
        const auto& last = row.steps.back();
        // Only rows where a log closed and a fresh located log replaced it are checked here. For
        // "located: 300001 ms later closes" the new log must start at t0 + 300001, not at t0.
        if (row.state == State::locatedState && row.count == 1 && row.records == 1) {
            EXPECT_EQ(log->getStartTs(), t0 + last.dt); // the new log opens at the input
        }
    }
    // One check after the loop covers the background tasks of every row.
    expectBackgroundTasksBalanced();
}

// While static, getMeanLng holds the sum 0 + 150 + 100 = 250 m in degrees rather than the mean of
// 83.3 m. Once dynamic, the mean and last values both equal the latest point.
TEST_F(MotionTransitionsTest, TheLogKeepsSumsWhileStaticAndTheLatestPointWhileDynamic) {
    feed(0, 0);
    auto [located, id] = openLog();
    ASSERT_TRUE(located);
    EXPECT_EQ(located->getStartTs(), t0);
    EXPECT_EQ(located->getEndTs(), t0);
    EXPECT_EQ(located->getMeanLng(), 0.0);

    // 150 m from the first point is within 200 m, so the log turns static; the third point, 100 m
    // east, is within 200 m of the centre 75 and is added.
    feed(60000, 150);
    feed(120000, 100);
    const auto [staticLog, sameId] = openLog();
    EXPECT_EQ(sameId, id); // rewritten in place
    EXPECT_EQ(staticLog->getMeanLng(), 250 / kMetresPerDegree);
    EXPECT_EQ(staticLog->getMeanAlt(), 30.0);
    EXPECT_EQ(staticLog->getLastLng(), 100 / kMetresPerDegree);
    EXPECT_EQ(staticLog->getEndTs(), t0 + 120000);

    // With no log left, the next feed opens a fresh located log at t0 + 200000. Each following
    // step of 1000 m exceeds 200 m, so the log goes dynamic and keeps only the latest point, 2000
    // m.
    ASSERT_TRUE(logDao.deleteAllMotionAnalysisLogs());
    feed(200000, 0);
    feed(201000, 1000);
    feed(202000, 2000);
    const auto [dynamicLog, dynamicId] = openLog();
    EXPECT_EQ(dynamicLog->getLastState(), State::dynamicState);
    EXPECT_EQ(dynamicLog->getMeanLng(), 2000 / kMetresPerDegree);
    EXPECT_EQ(dynamicLog->getLastLng(), 2000 / kMetresPerDegree);
    EXPECT_EQ(dynamicLog->getLocationsCount(), 3);
}

// Round one spans exactly 43200000 ms and round two one ms more. Only the longer span makes the
// log full, so that the next location closes it.
TEST_F(MotionTransitionsTest, AFullLogIsClosedByTheNextInputAndOneAtTheLimitIsNot) {
    for (const std::int64_t span : {std::int64_t{43200000}, std::int64_t{43200001}}) {
        SCOPED_TRACE(span);
        ASSERT_TRUE(logDao.deleteAllMotionAnalysisLogs());
        analytics->logs.clear();
        // start is t0 in round one and t0 + 100000000 in round two, which is later than every
        // timestamp round one used (at most t0 + 43200000).
        const std::int64_t start = t0 + (span - 43200000) * 100000000;
        engine->saveAndProcessLocation(at(start - t0));
        engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::foreground, start, start + span));
        ASSERT_EQ(openLog().first->getEndTs(), start + span); // stretched by the period
        // At span 43200001 the log already covers more than the limit, so this same-place location
        // closes it: one record, and a new located log. At 43200000 the location is taken and the
        // log turns static.
        engine->saveAndProcessLocation(at(start + span - t0));
        world.runUntilIdle();
        const bool full = span > 43200000;
        EXPECT_EQ(analytics->logs.size(), full ? 1u : 0u);
        EXPECT_EQ(openLog().first->getLastState(), full ? State::locatedState : State::staticState);
    }
    // A full log closed by a period leaves an unlocated log over that period.
    const auto [log, id] = openLog();
    // The open log is the one round two opened at its last location. This foreground period
    // stretches it to start + 43200001, over the limit. The background period starting at that
    // instant then closes it and opens an unlocated log whose end equals its start, because an end
    // of -1 stretches nothing.
    engine->enrich(
        std::make_shared<AppState>(MotionAnalysisAppState::foreground, log->getEndTs(), log->getStartTs() + 43200001));
    engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::background, log->getStartTs() + 43200001, -1));
    world.runUntilIdle();
    // analytics->logs was cleared only at the start of round two, so this counts round two's
    // record plus this one.
    EXPECT_EQ(analytics->logs.size(), 2u);
    const auto [unlocated, unlocatedId] = openLog();
    EXPECT_EQ(unlocated->getLastState(), State::unlocatedState);
    EXPECT_EQ(unlocated->getStartTs(), log->getStartTs() + 43200001);
    EXPECT_EQ(unlocated->getEndTs(), unlocated->getStartTs());
}

// With no open log, a foreground period opens an unlocated log with -1 as its placeholder position
// and altitude and a count of 0. A location 1000 ms later closes it, sending an UNLOCATED record,
// opens a located log at t0 + 1000, and is stored once, not once per log.
TEST_F(MotionTransitionsTest, AnUnlocatedLogIsClosedByALocationThatIsStoredOnce) {
    engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::foreground, t0, -1));
    const auto [unlocated, id] = openLog();
    ASSERT_TRUE(unlocated);
    EXPECT_EQ(unlocated->getLastState(), State::unlocatedState);
    EXPECT_EQ(unlocated->getStartTs(), t0);
    EXPECT_EQ(unlocated->getEndTs(), t0);
    EXPECT_EQ(unlocated->getLastLat(), -1.0);
    EXPECT_EQ(unlocated->getMeanAlt(), -1.0);
    EXPECT_EQ(unlocated->getLocationsCount(), 0);

    feed(1000, 0);
    EXPECT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(records()[0]["analysis_type"], "UNLOCATED");
    const auto [located, newId] = openLog();
    EXPECT_EQ(located->getLastState(), State::locatedState);
    EXPECT_EQ(located->getStartTs(), t0 + 1000);
    EXPECT_EQ(storedLocations(), 1u);
}

// The feed is 10000000 ms and 50000 m away, far past what closes a located log in the table above,
// yet nothing is sent. The log restarts at this location, keeping start t0, moving its end to t0 +
// 10000000 and taking the point as both mean and last.
TEST_F(MotionTransitionsTest, ALocatedLogWithoutCountRestartsAtTheLocationKeepingItsStart) {
    logDao.saveMotionAnalysis(MotionAnalysisLog(t0, t0 + 5000, 9, 9, 9, 9, 9, 9, 0, State::locatedState));
    feed(10000000, 50000); // neither lateness nor distance is tested
    const auto [log, id] = openLog();
    EXPECT_EQ(log->getLastState(), State::locatedState);
    EXPECT_EQ(log->getStartTs(), t0);
    EXPECT_EQ(log->getEndTs(), t0 + 10000000);
    EXPECT_EQ(log->getLocationsCount(), 1);
    EXPECT_EQ(log->getLastLng(), 50000 / kMetresPerDegree);
    EXPECT_EQ(log->getMeanLng(), log->getLastLng());
    EXPECT_TRUE(analytics->logs.empty());
}

// Each round first leaves the log located (one point), static (0 then 100 m) or dynamic (0 then
// 1000 m). A feed with distanceIsNaN set then closes it, sending one record and opening a located
// log. The flag is cleared at once so the next round measures normally.
TEST_F(MotionTransitionsTest, ADistanceThatIsNotANumberClosesTheLogInEveryState) {
    for (const auto& steps : std::vector<std::vector<double>>{{0}, {0, 100}, {0, 1000}}) {
        ASSERT_TRUE(logDao.deleteAllMotionAnalysisLogs());
        analytics->logs.clear();
        std::int64_t dt = 0;
        for (double east : steps) feed(dt += 1000, east);
        distanceIsNaN = true;
        feed(dt += 1000, 0);
        distanceIsNaN = false;
        EXPECT_EQ(analytics->logs.size(), 1u);
        EXPECT_EQ(openLog().first->getLastState(), State::locatedState);
    }
}

TEST_F(MotionTransitionsTest, PeriodsOpenStretchOrCloseTheLogAsTheirRoadsSay) {
    // With no open log, a host application state opens an unlocated one; a
    // nearby place is only stored.
    engine->enrich(std::make_shared<NearbyPlace>(t0, t0 + 1000, 1, 2, 50, 10, "shop"));
    // Work the enrich calls queue runs here, before the stores are read.
    world.runUntilIdle();
    EXPECT_FALSE(openLog().second.has_value());
    EXPECT_EQ(nearbyPlaceDao.getNearbyPlaces(std::nullopt, std::nullopt).size(), 1u);

    // An unlocated log is never closed for lateness; a later end stretches it.
    engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::background, t0, -1));
    // The background period opens an unlocated log at t0. The place ending at t0 + 500000
    // stretches it, even though this is well past the 300000 ms gap that closes a located log.
    engine->enrich(std::make_shared<NearbyPlace>(t0 + 400000, t0 + 500000, 1, 2, 50, 10, "shop"));
    world.runUntilIdle();
    EXPECT_EQ(openLog().first->getLastState(), State::unlocatedState);
    EXPECT_EQ(openLog().first->getEndTs(), t0 + 500000);
    EXPECT_TRUE(analytics->logs.empty());

    // An open period (end -1) and an earlier end never stretch a log.
    engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::foreground, t0 + 500000, -1));
    // This place ends at t0 + 2000, before the log's end, and the foreground period has end -1, so
    // the end stays at t0 + 500000.
    engine->enrich(std::make_shared<NearbyPlace>(t0 + 1000, t0 + 2000, 1, 2, 50, 10, "early"));
    world.runUntilIdle();
    EXPECT_EQ(openLog().first->getEndTs(), t0 + 500000);

    // A place whose end precedes its start is neither stored nor taken.
    const auto placesBefore = nearbyPlaceDao.getNearbyPlaces(std::nullopt, std::nullopt).size();
    // The end is 1 ms before the start.
    engine->enrich(std::make_shared<NearbyPlace>(t0 + 9000000, t0 + 8999999, 1, 2, 50, 10, "backwards"));
    world.runUntilIdle();
    EXPECT_EQ(nearbyPlaceDao.getNearbyPlaces(std::nullopt, std::nullopt).size(), placesBefore);
    EXPECT_EQ(openLog().first->getEndTs(), t0 + 500000);

    // A static log ended 400000 ms before a place closes; an unlocated log
    // spans the place.
    ASSERT_TRUE(logDao.deleteAllMotionAnalysisLogs());
    // Two feeds at the same spot 1000 ms apart leave a static log ending at t0 + 601000. The place
    // starts at t0 + 1001000, 400000 ms after that end, and closes it. The unlocated log that
    // follows takes the place's start and end.
    feed(600000, 0);
    feed(601000, 0);
    engine->enrich(std::make_shared<NearbyPlace>(t0 + 1001000, t0 + 1100000, 1, 2, 50, 10, "later"));
    world.runUntilIdle();
    ASSERT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(records()[0]["analysis_type"], "DYNAMIC"); // a static second: short stillness
    const auto [unlocated, id] = openLog();
    EXPECT_EQ(unlocated->getLastState(), State::unlocatedState);
    EXPECT_EQ(unlocated->getStartTs(), t0 + 1001000);
    EXPECT_EQ(unlocated->getEndTs(), t0 + 1100000);
}

TEST_F(MotionTransitionsTest, APlaceOrLocationWithANumberThatIsNotFiniteIsRefusedWithAWarning) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    engine->enrich(std::make_shared<NearbyPlace>(t0, t0 + 1000, nan, 2, 50, 10, "nan"));
    engine->enrich(std::make_shared<NearbyPlace>(t0, t0 + 1000, 1, 2, inf, 10, "inf"));
    world.runUntilIdle();
    // Latitude 90.5 is finite but out of range, and is refused like the NaN and infinite values.
    for (const auto& refused : {std::make_shared<MotionAnalysisLocation>("gps", t0, 90.5, 0, 0, 1, 1, 1, 1, 1, 1),
                                std::make_shared<MotionAnalysisLocation>("gps", t0, 0, nan, 0, 1, 1, 1, 1, 1, 1),
                                std::make_shared<MotionAnalysisLocation>("gps", t0, 0, 0, -inf, 1, 1, 1, 1, 1, 1)}) {
        engine->saveAndProcessLocation(refused);
    }
    EXPECT_TRUE(nearbyPlaceDao.getNearbyPlaces(std::nullopt, std::nullopt).empty());
    EXPECT_EQ(storedLocations(), 0u);
    EXPECT_FALSE(openLog().second.has_value());
    // One warning per refused input: two places plus three locations.
    EXPECT_EQ(logs->count(orvane::LogLevel::warning), 5u);

    // Exactly 90 is within range and is stored.
    engine->saveAndProcessLocation(std::make_shared<MotionAnalysisLocation>("gps", t0, 90, 0, 0, 1, 1, 1, 1, 1, 1));
    EXPECT_EQ(storedLocations(), 1u); // the pole itself is a place
    expectBackgroundTasksBalanced();
}

class MotionGatesTest : public MotionEngineFixture {};

// A foreground period open since t0 - 5000 is written straight to the store. With the gates still
// closed, the location, the new period and the place are all refused. The background change still
// ends the stored period at t0 and begins exactly one background task.
TEST_F(MotionGatesTest, BeforeTheFirstSettingsNothingIsTakenButAppStateCallbacksStillEndOpenPeriods) {
    appStateDao.saveAppState(AppState(MotionAnalysisAppState::foreground, t0 - 5000, -1));
    engine->saveAndProcessLocation(at(0));
    engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::foreground, t0, -1));
    engine->enrich(std::make_shared<NearbyPlace>(t0, t0 + 1000, 1, 2, 50, 10, "shop"));
    engine->onAppInBackground();
    world.runUntilIdle();
    EXPECT_FALSE(openLog().second.has_value());
    EXPECT_EQ(storedLocations(), 0u);
    EXPECT_TRUE(nearbyPlaceDao.getNearbyPlaces(std::nullopt, std::nullopt).empty());
    const auto states = appStateDao.getAppStates(std::nullopt, std::nullopt);
    ASSERT_EQ(states.size(), 1u); // no new period while the gate is closed
    EXPECT_EQ(states[0]->getEndTs(), t0);
    expectBackgroundTasksBalanced();
    EXPECT_EQ(world.application().backgroundTasksBegun(), 1u); // the background change's own
}

// After the refusal, the location 1000 ms later is not added (count stays 1). The stored
// foreground period stays open despite onAppInForeground, the place is not stored and the visit
// sends nothing. Only the denied authorisation, delivered once the engine is a location delegate,
// closes the log: one record and no open log.
TEST_F(MotionGatesTest, ARefusedOptinStopsEveryInputExceptAuthorisationChanges) {
    start();
    feed(0, 0);
    VayloInitializer::shared()->optinManager()->setOptinAccepted(Optin::userData, false);
    appStateDao.saveAppState(AppState(MotionAnalysisAppState::foreground, t0, -1));
    feed(1000, 100);
    engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::foreground, t0 + 2000, -1));
    engine->enrich(std::make_shared<NearbyPlace>(t0, t0 + 1000, 1, 2, 50, 10, "shop"));
    engine->onAppInForeground();
    engine->didVisit(world.location(), {{1, 2}, 10, world.now() - 3600, world.now()});
    world.runUntilIdle();
    EXPECT_EQ(openLog().first->getLocationsCount(), 1);
    EXPECT_EQ(appStateDao.getAppStates(std::nullopt, std::nullopt)[0]->getEndTs(), -1);
    EXPECT_TRUE(nearbyPlaceDao.getNearbyPlaces(std::nullopt, std::nullopt).empty());
    EXPECT_TRUE(analytics->logs.empty());

    world.location().addDelegate(engine);
    world.location().setAuthorizationStatus(platform::AuthorizationStatus::denied);
    world.runUntilIdle();
    EXPECT_EQ(analytics->logs.size(), 1u); // the parameters gate only
    EXPECT_FALSE(openLog().second.has_value());
}

// The background change stores a period starting at the current world time in ms, with end -1. One
// second later, the foreground change ends it at now + 1000 and stores a foreground period.
TEST_F(MotionGatesTest, AnApplicationStateChangeStoresAnOpenPeriodAndTakesIt) {
    start();
    feed(0, 0);
    world.advance(60);
    engine->onAppInBackground();
    world.runUntilIdle();
    // world.now() is in seconds; stored timestamps are in ms.
    const std::int64_t now = static_cast<std::int64_t>(world.now() * 1000);
    auto states = appStateDao.getAppStates(std::nullopt, std::nullopt);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->getState(), MotionAnalysisAppState::background);
    EXPECT_EQ(states[0]->getStartTs(), now);
    EXPECT_EQ(states[0]->getEndTs(), -1);
    EXPECT_EQ(openLog().first->getEndTs(), t0); // an open period never stretches the log
    EXPECT_TRUE(orvane::BackgroundTaskManager::isAppInBackground());

    world.advance(1);
    engine->onAppInForeground();
    world.runUntilIdle();
    states = appStateDao.getAppStates(std::nullopt, std::nullopt);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]->getEndTs(), now + 1000);
    EXPECT_EQ(states[1]->getState(), MotionAnalysisAppState::foreground);
    EXPECT_FALSE(orvane::BackgroundTaskManager::isAppInBackground());
    expectBackgroundTasksBalanced();
}

// The first background change happens with the gates closed. After start, the 1000 ms feed is
// dropped and the feed at 60000 + 300001 closes one log. With history queries answered by hand,
// the next close waits while holding one task token. After the wait limit the waiting record goes
// anyway, giving two records, and no task ends with a token that was never begun.
TEST_F(MotionGatesTest, EveryBackgroundTaskTokenEndsOnEveryRoad) {
    engine->onAppInBackground(); // gates closed
    world.runUntilIdle();
    start();
    feed(60000, 0);
    feed(1000, 0);                                 // dropped: earlier than the log's end
    feed(60000 + 300001, 0);                       // closes and opens again
    world.motion().answerHistoryQueriesManually(); // the next record waits
    feed(60000 + 300001 + 300001, 0);
    EXPECT_EQ(world.application().openBackgroundTaskCount(VayloMotionAnalysisManager::backgroundTaskName), 1u);
    engine->onAppInBackground(); // gates open
    world.runUntilIdle();
    world.advance(VayloMotionAnalysisManager::historyWaitLimitSeconds);
    EXPECT_EQ(analytics->logs.size(), 2u);
    EXPECT_GE(world.application().backgroundTasksBegun(), 2u);
    expectBackgroundTasksBalanced();
    EXPECT_EQ(world.application().strayBackgroundTaskEnds(), 0u);
}

// Expiring the one held token logs the expiry once under the manager's file. The waiting record is
// still sent after the wait limit, and the token count still balances.
TEST_F(MotionGatesTest, AnExpiredTaskWritesItsDebugLine) {
    start();
    world.motion().answerHistoryQueriesManually();
    feed(0, 0);
    feed(300001, 0); // the record waits, holding a token
    EXPECT_EQ(world.application().expireAllBackgroundTasks(), 1u);
    EXPECT_EQ(logs->matching("bgTaskMotionAnalysis task has expired").size(), 1u);
    EXPECT_EQ(logs->matching("bgTaskMotionAnalysis task has expired")[0].file,
              "analytics/VayloAnalytics/VayloMotionAnalysisManager");
    world.advance(VayloMotionAnalysisManager::historyWaitLimitSeconds);
    EXPECT_EQ(analytics->logs.size(), 1u); // the record still goes
    expectBackgroundTasksBalanced();
}

} // namespace
} // namespace motiontest

} // namespace ORVANE_UNITY_ID
