// Closing a log, visits, authorisation changes, and the faults of the close.
#include "MotionEngineFixture.hpp"

#include "VayloConnection/VayloDbConstants.hpp"

namespace ORVANE_UNITY_ID {

// The fixture's names live in ::motiontest, outside this source's own namespace.
using namespace ::motiontest;

namespace motiontest {
namespace {

using platform::MotionActivity;

// Tests how the motion engine ends its open log and what it sends: an empty window, the
// quarter-hour choice between static and dynamic, the open application state, the activity history
// and its wait limit, the purge of old rows, visits, location authorisation changes, and log rows
// that cannot be read or deleted. Each test drives the engine through the fixture's feed, start
// and engine calls, runs the simulated world until idle, then reads rows back through the DAOs and
// the sent payloads through records(). MotionClosingTest opens the parameters gate in SetUp, while
// the visit and authorisation fixtures call start() themselves because some of their checks happen
// before it. A test that swaps in a new engine calls start() again, because settings belong to
// each engine.
class MotionClosingTest : public MotionEngineFixture {
protected:
    // Every closing test starts with the parameters gate open, so each input acts on the open log
    // at once.
    void SetUp() override { start(); }

    // A static log: locations every 300000 ms at one point, `duration` ms long.
    void staticFor(std::int64_t duration) {
        // Feeds at 0, 300000, 600000 and so on below duration, and the feed after the loop lands
        // exactly on duration. For 899999 that gives 0, 300000, 600000 and 899999, and for 900000
        // it gives 0, 300000, 600000 and 900000: four locations either way, the count the static
        // record shows.
        for (std::int64_t dt = 0; dt < duration; dt += 300000) feed(dt, 0);
        feed(duration, 0);
    }
    // Closes the open log through the engine, as an input would.
    bool closeOpenLog() {
        // openLog() reads the last stored row and its id, and the dereference in the next line
        // needs a log to be open; every caller creates one first.
        const auto [log, id] = openLog();
        // The returned bool tells whether the row is gone: the trigger test expects false while
        // the delete is ignored.
        const bool gone = engine->closeCurrentLog(*log, *id);
        // Running the world until idle lets the queued store work, the history answer and the
        // sending finish before the caller checks.
        world.runUntilIdle();
        return gone;
    }
};

TEST_F(MotionClosingTest, AnEmptyWindowDeletesTheRowWithAnErrorLineAndSendsNothing) {
    // 4 * 86400000 ms is four days, older than the three-day retention checked in the purge test.
    const std::int64_t old = t0 - 4 * 86400000LL;
    // The only stored location lies four days before the window, so the log from t0 to t0 + 1000
    // holds none, which is what makes it empty.
    locationDao.saveLocation(*at(old - t0));
    // An open application state (end -1) that this close must leave open.
    appStateDao.saveAppState(AppState(MotionAnalysisAppState::foreground, t0 - 10, -1));
    logDao.saveMotionAnalysis(MotionAnalysisLog(t0, t0 + 1000, 0, 0, 0, 0, 0, 0, 2, State::staticState));
    // The close still reports the row as gone: an empty log is deleted, not sent.
    EXPECT_TRUE(closeOpenLog());
    EXPECT_TRUE(analytics->logs.empty());
    EXPECT_FALSE(openLog().second.has_value());
    const auto lines = logs->matching("trying to close an empty log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message(), "trying to close an empty log startTs: " + std::to_string(t0) +
                                      ", endTs: " + std::to_string(t0 + 1000) + ", lastState: static");
    EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
    EXPECT_EQ(lines[0].function, "closeCurrentLog(lastMotionAnalysis:logId:)");
    // The four-day-old location is past retention yet survives, so an empty close runs no purge.
    EXPECT_EQ(storedLocations(), 1u); // nothing purged
    // Nor does it end the application state: its endTs stays -1.
    EXPECT_EQ(appStateDao.getAppStates(std::nullopt, std::nullopt)[0]->getEndTs(), -1);
}

TEST_F(MotionClosingTest, AShortStillnessIsSentAsDynamicAndAFullQuarterHourAsStatic) {
    // 899999 ms is one millisecond short of the quarter hour of 900000 ms.
    staticFor(899999);
    // The row already reads static before the close, so the record's type is decided at the close
    // from the duration, not copied from the row.
    ASSERT_EQ(openLog().first->getLastState(), State::staticState);
    EXPECT_TRUE(closeOpenLog());
    // Both stores are emptied so that the second log starts again at t0 with no earlier locations.
    ASSERT_TRUE(logDao.deleteAllMotionAnalysisLogs());
    ASSERT_TRUE(locationDao.deleteAllLocations(std::nullopt, std::nullopt));
    staticFor(900000);
    EXPECT_TRUE(closeOpenLog());
    const auto sent = records();
    ASSERT_EQ(sent.size(), 2u);
    // The short stillness goes as dynamic, with start and end locations and no mean.
    EXPECT_EQ(sent[0]["analysis_type"], "DYNAMIC");
    EXPECT_TRUE(sent[0].contains("start_location"));
    EXPECT_TRUE(sent[0].contains("end_location"));
    EXPECT_FALSE(sent[0].contains("mean_location"));
    EXPECT_EQ(sent[1]["analysis_type"], "STATIC");
    // The mean is the single point every at() location has, with the altitude 10 that the fixture
    // gives each location.
    EXPECT_EQ(sent[1]["mean_location"], (Json{{"lat", 0.0}, {"lng", 0.0}, {"alt", 10.0}}));
    EXPECT_EQ(sent[1]["locations"].size(), 4u);
}

TEST_F(MotionClosingTest, TheOpenApplicationStateIsSentEndedAndStartsAgainInTheStore) {
    // An application state open since t0, handed to the engine rather than written to the store.
    engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::foreground, t0, -1));
    feed(0, 0); // the location closes the unlocated log (t0 .. t0)
    const auto sent = records();
    ASSERT_EQ(sent.size(), 1u);
    // The record holds that state ended at the close time t0, not the open -1 it was given with.
    EXPECT_EQ(sent[0]["app_states"], Json::parse("[{\"startTs\":" + std::to_string(t0) +
                                                 ",\"endTs\":" + std::to_string(t0) + ",\"state\":\"foreground\"}]"));
    const auto stored = appStateDao.getAppStates(std::nullopt, std::nullopt);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->getEndTs(), t0);
    // The new foreground state starts one millisecond after the close, so the two stored states
    // never share a millisecond.
    EXPECT_EQ(stored[1]->getStartTs(), t0 + 1);
    EXPECT_EQ(stored[1]->getEndTs(), -1);
    EXPECT_EQ(stored[1]->getState(), MotionAnalysisAppState::foreground);
}

TEST_F(MotionClosingTest, AStateClosedAtTheLastMillisecondStartsNoNewOne) {
    // The close time is the largest int64 value, so no next millisecond exists at which a new
    // state could start.
    constexpr auto kLast = std::numeric_limits<std::int64_t>::max();
    appStateDao.saveAppState(AppState(MotionAnalysisAppState::foreground, t0, -1));
    engine->closeUncompleteAppStateAndStartANewOne(kLast, MotionAnalysisAppState::foreground);
    const auto stored = appStateDao.getAppStates(std::nullopt, std::nullopt);
    // Only the closed state is stored; no new one was opened.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]->getEndTs(), kLast);
    const auto lines = logs->matching("application state not started again");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message(), "application state not started again: no time follows " + std::to_string(kLast));
}

TEST_F(MotionClosingTest, ActivitiesOfTheWindowBecomePeriodsEndingAtTheNextOrAtTheLogsEnd) {
    // History queries work in seconds, so t0 in milliseconds is divided by 1000.
    const double s0 = static_cast<double>(t0) / 1000;
    // Three activities at 10, 20 and 30 s into the log, with confidences 2, 1 and 0; the record is
    // expected to name them WALKING, IN_VEHICLE and STILL, with proba 95, 50 and 15.
    world.motion().answerHistoryQueriesFrom({{s0 + 10, false, true, false, false, false, false, 2},
                                             {s0 + 20, false, false, false, true, false, false, 1},
                                             {s0 + 30, true, false, false, false, false, false, 0}});
    feed(0, 0);
    // The second location, 300 m east and 60 s later, makes the log end at t0 + 60000.
    feed(60000, 300);
    EXPECT_TRUE(closeOpenLog());
    ASSERT_EQ(world.motion().historyQueries().size(), 1u);
    // One query covers exactly the log, from its start s0 to its end s0 + 60.
    EXPECT_DOUBLE_EQ(world.motion().historyQueries()[0].from, s0);
    EXPECT_DOUBLE_EQ(world.motion().historyQueries()[0].to, s0 + 60);
    ASSERT_EQ(analytics->logs.size(), 1u);
    // Turns an offset in seconds from t0 into a timestamp in milliseconds.
    const auto t = [&](std::int64_t seconds) { return t0 + seconds * 1000; };
    // Each period ends where the next one starts; the last, STILL from 30 s, ends at the log's end
    // at 60 s.
    EXPECT_EQ(records()[0]["motion_states"],
              (Json{{{"startTs", t(10)}, {"endTs", t(20)}, {"type", "WALKING"}, {"proba", 95.0}},
                    {{"startTs", t(20)}, {"endTs", t(30)}, {"type", "IN_VEHICLE"}, {"proba", 50.0}},
                    {{"startTs", t(30)}, {"endTs", t(60)}, {"type", "STILL"}, {"proba", 15.0}}}));
}

// The history's answer may come inside the query, later, or never.
class InlineActivities final : public orvane::MotionActivityManager {
public:
    bool isAvailable() const override { return true; }
    // Calls the handler before returning, with one activity at the start of the window and no
    // error, so the answer arrives inside the query.
    void queryActivities(double from, double, platform::MotionService::HistoryHandler handler) override {
        handler(std::vector<MotionActivity>{{from, false, true, false, false, false, false, 2}}, std::nullopt);
    }
};

TEST_F(MotionClosingTest, TheRecordGoesAfterTheStoreWorkWithTheFirstOfTheAnswerAndTheLimit) {
    // Inside the query: the record still waits for the row's delete, and a
    // row that stays keeps it from going.
    using T = VayloDbConstants::MotionAnalysisTable;
    // A new engine over the inline history has no settings yet, hence the second start().
    engine = makeEngine(std::make_shared<InlineActivities>());
    start();
    feed(0, 0);
    const auto [log, id] = openLog();
    // In SQLite, RAISE(IGNORE) in a BEFORE DELETE trigger skips each delete on the table without
    // an error, so the row stays.
    ASSERT_EQ(
        sql(std::string("CREATE TRIGGER keep_log BEFORE DELETE ON ") + T::name + " BEGIN SELECT RAISE(IGNORE); END"),
        SQLITE_OK);
    // The close sees the row remain and returns false; the history has already answered, yet no
    // record goes while the row stays.
    EXPECT_FALSE(engine->closeCurrentLog(*log, *id));
    EXPECT_TRUE(analytics->logs.empty());
    ASSERT_EQ(sql("DROP TRIGGER keep_log"), SQLITE_OK);
    // Once the delete goes through, the same close sends one record with the single inline period.
    EXPECT_TRUE(engine->closeCurrentLog(*log, *id));
    ASSERT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(records()[0]["motion_states"].size(), 1u);

    // Later: the close returns at once; the answer sends it.
    engine = makeEngine(std::make_shared<orvane::MotionActivityManager>());
    start();
    world.motion().answerHistoryQueriesManually();
    feed(1000, 0);
    // The close returns true at once while the query waits, and the record count stays at the one
    // sent above.
    EXPECT_TRUE(closeOpenLog());
    EXPECT_EQ(analytics->logs.size(), 1u);
    // The answer carries a period and an error together.
    ASSERT_TRUE(world.motion().answerNextHistoryQuery(
        std::vector<MotionActivity>{{world.now(), true, false, false, false, false, false, 2}},
        platform::MotionError{3, "partial"}));
    ASSERT_EQ(analytics->logs.size(), 2u);
    EXPECT_EQ(records()[1]["motion_states"].size(), 1u); // periods given with an error are kept
    EXPECT_TRUE(logs->contains("error while getting user activities historic: partial"));
    // Waiting out the limit after the answer sends nothing more, because the answer already
    // settled this close.
    world.advance(VayloMotionAnalysisManager::historyWaitLimitSeconds);
    EXPECT_EQ(analytics->logs.size(), 2u);

    // Never: at the limit on the platform clock, without periods.
    feed(2000, 0);
    EXPECT_TRUE(closeOpenLog());
    // Half a second before the limit nothing has gone; at the limit on the world's clock the
    // record goes with an empty period list.
    world.advance(VayloMotionAnalysisManager::historyWaitLimitSeconds - 0.5);
    EXPECT_EQ(analytics->logs.size(), 2u);
    world.advance(0.5);
    ASSERT_EQ(analytics->logs.size(), 3u);
    EXPECT_EQ(records()[2]["motion_states"], Json::array());
    // An answer that comes after the limit sends no second record and leaves the sent one as it
    // was.
    world.motion().answerNextHistoryQuery(std::vector<MotionActivity>{{world.now(), true}}, std::nullopt);
    EXPECT_EQ(analytics->logs.size(), 3u);
    EXPECT_EQ(records()[2]["motion_states"], Json::array());
    // Every background task begun around these closes has ended, and none under the engine's name
    // is left open.
    expectBackgroundTasksBalanced();
}

TEST_F(MotionClosingTest, WithoutMotionAuthorisationNoQueryIsMadeAndTheRecordGoesAtOnce) {
    // With motion history denied, the engine is expected not to query at all.
    world.motion().setAuthorizationStatus(platform::MotionAuthorizationStatus::denied);
    feed(0, 0);
    const auto [log, id] = openLog();
    // The record goes during the close call itself, before the world runs.
    EXPECT_TRUE(engine->closeCurrentLog(*log, *id));
    ASSERT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(records()[0]["motion_states"], Json::array());
    EXPECT_TRUE(world.motion().historyQueries().empty());
}

TEST_F(MotionClosingTest, ACloseAtTPurgesTheRowsThatStartThreeDaysBeforeTOrEarlier) {
    // bound is t0 less the retention; rows are written one millisecond before it, at it and one
    // millisecond after it.
    const std::int64_t bound = t0 - VayloMotionAnalysisManager::retentionMilliseconds;
    for (const std::int64_t ts : {bound - 1, bound, bound + 1}) {
        locationDao.saveLocation(*at(ts - t0));
        // Each application state stays open (-1), so only its start decides whether it is purged.
        appStateDao.saveAppState(AppState(MotionAnalysisAppState::background, ts, -1));
        nearbyPlaceDao.saveNearbyPlace(NearbyPlace(ts, ts + 10, 1, 2, 3, 4, "old"));
    }
    feed(0, 0);
    EXPECT_TRUE(closeOpenLog());
    const auto locations = locationDao.getLocations(std::nullopt, std::nullopt);
    // bound - 1 and bound are purged, while bound + 1 and the location fed at t0 remain, in
    // timestamp order.
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0]->getTimestamp(), bound + 1);
    const auto states = appStateDao.getAppStates(std::nullopt, std::nullopt);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0]->getStartTs(), bound + 1);
    // The same cut applies to nearby places.
    ASSERT_EQ(nearbyPlaceDao.getNearbyPlaces(std::nullopt, std::nullopt).size(), 1u);
}

class MotionVisitTest : public MotionEngineFixture {
protected:
    // Visit times are in seconds; 65.0 is the visit's horizontal accuracy.
    void visit(double arrival, double departure, double lat = 48.85, double lng = 2.35) {
        engine->didVisit(world.location(), {{lat, lng}, 65.0, arrival, departure});
        // The visit's record is sent from the engine's queue, so the world runs until idle before
        // any check.
        world.runUntilIdle();
    }
};

TEST_F(MotionVisitTest, AVisitWithoutLocationsIsSentAsStaticAtItsCoordinateAndLeavesTheLogAlone) {
    start();
    feed(0, 0);
    const auto before = openLog();
    // Arrival 100 s after now gives start_ts t0 + 100000 ms, and a stay of 3600 s gives end_ts t0
    // + 3700000.
    const double arrival = world.now() + 100;
    visit(arrival, arrival + 3600);
    ASSERT_EQ(analytics->logs.size(), 1u);
    const Json record = records()[0];
    EXPECT_EQ(record["analysis_type"], "STATIC");
    EXPECT_EQ(record["start_ts"], t0 + 100000);
    EXPECT_EQ(record["end_ts"], t0 + 3700000);
    // With no stored location in its window, the mean is the visit's coordinate with altitude 0.
    EXPECT_EQ(record["mean_location"], (Json{{"lat", 48.85}, {"lng", 2.35}, {"alt", 0.0}}));
    EXPECT_EQ(record["motion_states"], Json::array());
    // The record holds one location made from the visit itself, with provider "visit" and speed
    // -1.
    ASSERT_EQ(record["locations"].size(), 1u);
    EXPECT_EQ(record["locations"][0]["provider"], "visit");
    EXPECT_EQ(record["locations"][0]["horizontalAccuracy"], 65.0);
    EXPECT_EQ(record["locations"][0]["speed"], -1.0);
    EXPECT_EQ(storedLocations(), 1u); // the visit's location is not stored
    const auto after = openLog();
    // The open log keeps its id and end: a visit neither closes nor extends it.
    EXPECT_EQ(after.second, before.second);
    EXPECT_EQ(after.first->getEndTs(), before.first->getEndTs());
    // No history is queried for a visit, so its record has no periods.
    EXPECT_TRUE(world.motion().historyQueries().empty());
}

TEST_F(MotionVisitTest, StoredLocationsOfTheVisitCountInItsMean) {
    start();
    feed(0, 0);
    feed(1000, 0);
    // The window, 10 s either side of now, covers both fed locations at t0 and t0 + 1000 ms.
    visit(world.now() - 10, world.now() + 10);
    ASSERT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(records()[0]["locations"].size(), 2u);
    EXPECT_EQ(records()[0]["mean_location"]["lat"], 48.85);
}

TEST_F(MotionVisitTest, OnlyVisitsShorterThanThreeDaysAtAValidCoordinateAreSent) {
    // The opt-in is the visits' only gate: no settings are needed.
    const double a = world.now();
    struct Case {
        const char* name;
        double departure;
        double lat;
        bool sent;
    };
    // A departure equal to arrival, exactly 259200 s later (three days) or 0 is refused, and
    // 259199.9 s is sent; a latitude over 90 or NaN is refused.
    for (const auto& c : std::vector<Case>{
             {"no duration", a, 1, false},
             {"three days", a + 259200.0, 1, false},
             {"just under three days", a + 259199.9, 1, true},
             {"still going on (departure 0)", 0, 1, false},
             {"a latitude beyond the pole", a + 60, 90.001, false},
             {"a latitude that is not a number", a + 60, std::numeric_limits<double>::quiet_NaN(), false}}) {
        SCOPED_TRACE(c.name);
        // Records are cleared before each case, so each count belongs to that case alone.
        analytics->logs.clear();
        visit(a, c.departure, c.lat);
        EXPECT_EQ(analytics->logs.size(), c.sent ? 1u : 0u);
    }
    // Two of the five refused cases write a "visit refused" line; the others are dropped without
    // one.
    EXPECT_EQ(logs->matching("visit refused").size(), 2u);
}

TEST_F(MotionVisitTest, AVisitAtALongitudePastTheDateLineIsBroughtOntoTheCircle) {
    // Longitude 190 lies 10 degrees past 180 and is expected back as 190 - 360 = -170.
    visit(world.now(), world.now() + 60, 10, 190);
    ASSERT_EQ(analytics->logs.size(), 1u);
    EXPECT_EQ(records()[0]["mean_location"]["lng"], -170.0);
}

class MotionAuthorisationTest : public MotionEngineFixture {};

TEST_F(MotionAuthorisationTest, AStatusThatNoLongerFitsTheOpenLogClosesIt) {
    // The engine is registered to hear authorisation changes from the world's location service.
    world.location().addDelegate(engine);
    using Status = platform::AuthorizationStatus;
    // Before the first settings nothing happens.
    feed(0, 0);
    // A located log with one stored location, written directly before any settings.
    logDao.saveMotionAnalysis(MotionAnalysisLog(t0, t0, 0, 0, 0, 0, 0, 0, 1, State::locatedState));
    locationDao.saveLocation(*at(0));
    world.location().setAuthorizationStatus(Status::denied);
    world.runUntilIdle();
    // A denial before start() leaves the log open: status changes act only once parameters have
    // arrived.
    EXPECT_TRUE(openLog().second.has_value());
    start();

    struct Case {
        State state;
        Status status;
        bool closes;
    };
    // Denied or restricted closes a located, static or dynamic log; an unlocated log closes when
    // location is granted; notDetermined closes nothing, and a grant leaves a located or static
    // log open.
    const std::vector<Case> cases{
        {State::locatedState, Status::denied, true},
        {State::staticState, Status::restricted, true},
        {State::dynamicState, Status::denied, true},
        {State::unlocatedState, Status::denied, false},
        {State::unlocatedState, Status::authorizedAlways, true},
        {State::unlocatedState, Status::authorizedWhenInUse, true},
        {State::locatedState, Status::authorizedAlways, false},
        {State::staticState, Status::authorizedWhenInUse, false},
        {State::unlocatedState, Status::notDetermined, false},
        {State::dynamicState, Status::notDetermined, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toRawValue(c.state) + " / " + platform::toString(c.status));
        // Each case starts from one fresh row and no records, so closes and sends are counted per
        // case.
        ASSERT_TRUE(logDao.deleteAllMotionAnalysisLogs());
        analytics->logs.clear();
        logDao.saveMotionAnalysis(MotionAnalysisLog(t0, t0, 0, 0, 0, 0, 0, 0, 1, c.state));
        world.location().setAuthorizationStatus(c.status);
        world.runUntilIdle();
        // A closed log leaves no row and exactly one record.
        EXPECT_EQ(openLog().second.has_value(), !c.closes);
        EXPECT_EQ(analytics->logs.size(), c.closes ? 1u : 0u);
    }
}

// Faults of the open log's row.

TEST_F(MotionClosingTest, AnUnreadableOpenLogIsDeletedWithAnErrorAndTheInputGoesOnWithoutIt) {
    using T = VayloDbConstants::MotionAnalysisTable;
    // Writes a row whose last state 'moving' is not a state the engine reads, so loading it fails.
    ASSERT_EQ(sql(std::string("INSERT INTO ") + T::name + " (" + T::lastState + ", " + T::startTsColumn + ", " +
                  T::endTsColumn + ", " + T::lastLatitudeCoumn + ", " + T::lastLongitudeColumn + ", " +
                  T::lastAltitudeColumn + ", " + T::meanLatitudeColumn + ", " + T::meanLongitudeColumn + ", " +
                  T::meanAltitudeColumn + ", " + T::locationCountColumn +
                  ") VALUES ('moving', 1, 2, 0, 0, 0, 0, 0, 0, 1)"),
              SQLITE_OK);
    // The first input meets the unreadable row, logs one error and opens a new log, which the next
    // two inputs join.
    feed(0, 0);
    feed(1000, 0);
    feed(2000, 0);
    EXPECT_EQ(logs->matching("unreadable motion analysis log").size(), 1u);
    const auto [log, id] = openLog();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->getLocationsCount(), 3); // one log took all three
    // Deleting the new log leaves an empty table, which shows the unreadable row was removed too.
    EXPECT_EQ(sql(std::string("DELETE FROM ") + T::name + " WHERE " + T::idColumn + " = " + std::to_string(*id)),
              SQLITE_OK);
    EXPECT_FALSE(openLog().second.has_value()); // no other row is left
}

TEST_F(MotionClosingTest, ALogRowThatSurvivesItsDeleteDropsTheInputOnceAndSendsNoRecord) {
    using T = VayloDbConstants::MotionAnalysisTable;
    // Locations at 0 and 300000: five minutes of stillness, below the quarter hour.
    staticFor(300000); // a short stillness: its record would be sent as dynamic
    const auto [before, id] = openLog();
    ASSERT_EQ(
        sql(std::string("CREATE TRIGGER keep_log BEFORE DELETE ON ") + T::name + " BEGIN SELECT RAISE(IGNORE); END"),
        SQLITE_OK);
    feed(300000 + 300001, 0); // too late: closes, but the row stays
    EXPECT_TRUE(analytics->logs.empty());
    // The close finds the row still there after its delete, so no record goes and the input that
    // caused the close is not applied.
    EXPECT_EQ(logs->matching("survives its deletion").size(), 1u);
    EXPECT_EQ(logs->matching("is dropped").size(), 1u);
    const auto [after, sameId] = openLog();
    EXPECT_EQ(sameId, id);
    EXPECT_EQ(after->getLastState(), State::staticState); // the dynamic copy never reached the row
    EXPECT_EQ(after->getLocationsCount(), before->getLocationsCount());
    // Waiting out the history limit still sends nothing for the surviving log.
    world.advance(VayloMotionAnalysisManager::historyWaitLimitSeconds);
    EXPECT_TRUE(analytics->logs.empty());

    ASSERT_EQ(sql("DROP TRIGGER keep_log"), SQLITE_OK);
    // With the trigger gone, the next input 300001 ms later again closes the log, and exactly one
    // record goes.
    feed(300000 + 300001 + 300001, 0);
    EXPECT_EQ(analytics->logs.size(), 1u); // one record for the one log
    expectBackgroundTasksBalanced();
}

} // namespace
} // namespace motiontest

} // namespace ORVANE_UNITY_ID
