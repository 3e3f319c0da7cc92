/*
 * Exercises four analytics stores that share one SQLite connection from VayloDbManager: app
 * states, locations, motion-analysis logs and nearby places. Each test runs in a fresh simulated
 * world whose files hold the database. The stores reach that database through the shared manager,
 * which follows whichever world is installed. The tests check the file's mode, journal settings
 * and schema, and the inclusive start-time windows used by reads and deletes. They also check that
 * bad stored rows are skipped with a log line, the exact error line each operation writes once its
 * table is gone, and that rows reported as saved survive injected I/O faults and a killed process.
 */
#include "VayloAnalytics/dao/TDAppStateDao.hpp"
#include "VayloAnalytics/dao/TDLocationDao.hpp"
#include "VayloAnalytics/dao/TDMotionAnalysisDao.hpp"
#include "VayloAnalytics/dao/TDNearbyPlaceeDao.hpp"
#include "VayloConnection/VayloDbConstants.hpp"
#include "VayloConnection/VayloDbManager.hpp"

#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "platform/sim/SQLiteFaultVfs.hpp"
#include "platform/sim/SimFiles.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using orvane::LogLevel;
using vaylo::AppState;
using vaylo::MotionAnalysisAppState;
using vaylo::MotionAnalysisLocation;
using vaylo::MotionAnalysisLog;
using vaylo::MotionAnalysisLogState;
using vaylo::NearbyPlace;
using vaylo::TDAppStateDao;
using vaylo::TDLocationDao;
using vaylo::TDMotionAnalysisDao;
using vaylo::TDNearbyPlaceeDao;
using vaylo::VayloDbManager;
using Operation = platform::sim::SQLiteFaultVfs::Operation;

// The first column of the first row of SELECT `column` FROM `table` WHERE
// `where`, as text.
std::string textOf(orvane::SQLiteDatabase& db, const std::string& table, const std::string& column,
                   const std::string& where = "") {
    // query builds the SELECT from the table, column and where parts. '?' marks no cursor or no
    // row, and 'NULL' marks a NULL value, so these cases stay distinct in a comparison.
    auto cursor = db.query(table, {column}, where);
    if (!cursor || !cursor->moveToNext()) return "?";
    return cursor->getString(0).value_or("NULL");
}

std::vector<std::int64_t> startsOf(const std::vector<std::shared_ptr<AppState>>& states) {
    std::vector<std::int64_t> starts;
    for (const auto& state : states) starts.push_back(state->getStartTs());
    return starts;
}

std::vector<std::int64_t> timestampsOf(const std::vector<std::shared_ptr<MotionAnalysisLocation>>& locations) {
    std::vector<std::int64_t> timestamps;
    for (const auto& location : locations) timestamps.push_back(location->getTimestamp());
    return timestamps;
}

std::vector<std::string> idsOf(const std::vector<std::shared_ptr<NearbyPlace>>& places) {
    std::vector<std::string> ids;
    for (const auto& place : places) ids.push_back(place->getPlaceId());
    return ids;
}

MotionAnalysisLocation locationAt(std::int64_t timestamp, double lat = 48.85, double lng = 2.35) {
    // The position defaults to 48.85, 2.35; the remaining numbers only fill the other fields.
    return MotionAnalysisLocation("gps", timestamp, lat, lng, 35, 3, 4, 5, 6, 7, 8);
}

MotionAnalysisLog logOf(std::int64_t start, std::int64_t end, double sum, std::int64_t count,
                        MotionAnalysisLogState state) {
    // The means derive from sum: lat is sum, lng is sum*2 and alt is sum*3, so a sum of 48.0 shows
    // 48.0, 96.0 and 144.0. The last position is always 1.5, 2.5, 3.5.
    return MotionAnalysisLog(start, end, 1.5, 2.5, 3.5, sum, sum * 2, sum * 3, count, state);
}

// The open log's fields as text, "none" for no log; and its id, -1 for none.
std::string describe(const TDMotionAnalysisDao::LastState& last) {
    // LastState pairs the decoded log with its row id. The id can be present while the log is not,
    // as when a stored state text is refused.
    if (!last.first) return "none/" + std::to_string(last.second.value_or(-1));
    nlohmann::ordered_json json;
    EXPECT_FALSE(last.first->encode(json));
    return json.dump() + "/" + std::to_string(last.second.value_or(-1));
}

class MotionStoresTest : public ::testing::Test {
protected:
    // This is the file the manager is expected to open, under the world's application-support
    // directory.
    fs::path databasePath() { return world.files().applicationSupportDirectory() / VayloDbManager::kDatabaseName; }

    // The same connection the stores use, for raw rows and checks.
    std::shared_ptr<orvane::SQLiteDatabase> database() { return VayloDbManager::shared()->getDatabase(); }

    // The world is declared first, so it is installed before the stores are built and destroyed
    // after them.
    platform::sim::World world;
    TDAppStateDao appStates;
    TDLocationDao locations;
    TDMotionAnalysisDao logs;
    TDNearbyPlaceeDao places;
};

TEST_F(MotionStoresTest, TheDatabaseIsPrivateInWriteAheadModeAtNormalWithItsFiveTables) {
    // The settings are checked twice: once on the database the fixture opened, and once after the
    // file is removed and re-created through the fault VFS.
    for (const bool faultVfs : {false, true}) {
        SCOPED_TRACE(faultVfs ? "fault VFS" : "default VFS");
        if (faultVfs) {
            // Dropping the shared manager and the file forces the next shared() to create the
            // database anew on the fault VFS.
            VayloDbManager::resetSharedForTesting();
            fs::remove(databasePath());
            world.files().useSQLiteFaultVfs();
        }
        auto manager = VayloDbManager::shared();
        ASSERT_NE(manager->databasePointer(), nullptr);
        auto db = manager->getDatabase();
        EXPECT_EQ(db->getPath(), databasePath());
        struct stat info {};
        ASSERT_EQ(::stat(databasePath().c_str(), &info), 0);
        // Only the permission bits are compared: owner read and write, and nothing for anyone
        // else.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(textOf(*db, "pragma_journal_mode", "journal_mode"), "wal");
        EXPECT_EQ(textOf(*db, "pragma_synchronous", "synchronous"), "1");
        EXPECT_EQ(textOf(*db, "sqlite_master", "count(*)", "type = 'table'"), "5");
        // The open log's id is the row id.
        EXPECT_EQ(textOf(*db, "sqlite_master", "count(*)",
                         "name = 'motion_analysis' AND sql LIKE '%\"id\" INTEGER PRIMARY KEY,%'"),
                  "1");
    }
}

TEST_F(MotionStoresTest, TheSharedManagerFollowsAReinstalledPlatformAndDropsTables) {
    auto first = VayloDbManager::shared();
    // shared() answers the same manager for as long as the installed platform is unchanged.
    EXPECT_EQ(VayloDbManager::shared(), first);
    EXPECT_GT(appStates.saveAppState(AppState(MotionAnalysisAppState::foreground, 1, -1)), 0);
    {
        // Building another world installs it. shared() then answers a new manager on that world's
        // file, which holds none of the first world's rows.
        platform::sim::World other;
        auto second = VayloDbManager::shared();
        EXPECT_NE(second, first);
        EXPECT_EQ(second->getDatabase()->getPath(),
                  other.files().applicationSupportDirectory() / VayloDbManager::kDatabaseName);
        EXPECT_TRUE(appStates.getAppStates(std::nullopt, std::nullopt).empty());
    }
    // Once the inner world is gone, the reset makes shared() open the outer world's file again.
    VayloDbManager::resetSharedForTesting();
    EXPECT_NE(VayloDbManager::shared(), first);
    // The first world's row is in its file.
    EXPECT_EQ(appStates.getAppStates(std::nullopt, std::nullopt).size(), 1u);
    EXPECT_TRUE(appStates.drop());
    EXPECT_EQ(textOf(*database(), "sqlite_master", "count(*)", "name = 'app_states'"), "0");
    // dropTable answers true for a table that is already gone, and also for a name holding a quote
    // and a space.
    EXPECT_TRUE(VayloDbManager::shared()->dropTable("app_states")); // already gone
    EXPECT_TRUE(VayloDbManager::shared()->dropTable("no\"such table"));
}

TEST_F(MotionStoresTest, AppStateWindowsTakeTheRowsThatStartInsideBothBoundsIncluded) {
    // Saved out of order; the one at 900 ends inside the window but starts
    // before it.
    for (const auto& [state, start, end] : std::vector<std::tuple<MotionAnalysisAppState, std::int64_t, std::int64_t>>{
             {MotionAnalysisAppState::background, 2000, 2500},
             {MotionAnalysisAppState::foreground, 1000, -1},
             {MotionAnalysisAppState::unknown, 900, 1500},
             {MotionAnalysisAppState::foreground, 2001, -1}}) {
        EXPECT_GT(appStates.saveAppState(AppState(state, start, end)), 0);
    }
    // Both bounds are inclusive on start_ts, so 1000 and 2000 are in. 900, which ends at 1500, and
    // 2001 are out. Rows come back by start, not by save order.
    const auto window = appStates.getAppStates(1000, 2000);
    EXPECT_EQ(startsOf(window), (std::vector<std::int64_t>{1000, 2000}));
    EXPECT_EQ(window[0]->getState(), MotionAnalysisAppState::foreground);
    EXPECT_EQ(window[0]->getEndTs(), -1);
    EXPECT_EQ(window[1]->getState(), MotionAnalysisAppState::background);
    EXPECT_EQ(window[1]->getEndTs(), 2500);
    // A lone bound is ignored: every row, by start.
    for (const auto& [from, to] : std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>>{
             {std::nullopt, std::nullopt}, {1000, std::nullopt}, {std::nullopt, 1000}}) {
        EXPECT_EQ(startsOf(appStates.getAppStates(from, to)), (std::vector<std::int64_t>{900, 1000, 2000, 2001}));
    }

    // Every open period takes the same end, stored as an integer.
    EXPECT_EQ(appStates.updateUncompeleteAppStates(3000), 101);
    const auto closed = appStates.getAppStates(std::nullopt, std::nullopt);
    EXPECT_EQ(closed[1]->getEndTs(), 3000);
    EXPECT_EQ(closed[2]->getEndTs(), 2500);
    EXPECT_EQ(closed[3]->getEndTs(), 3000);
    // typeof reads the stored storage class, so an end bound as a real or as text would show here.
    EXPECT_EQ(textOf(*database(), "app_states", "typeof(end_ts)", "start_ts = 1000"), "integer");
    // With no open row left, the update still answers 101, and the ends set before stay as they
    // were.
    EXPECT_EQ(appStates.updateUncompeleteAppStates(4000), 101); // none open
    EXPECT_EQ(appStates.getAppStates(std::nullopt, std::nullopt)[1]->getEndTs(), 3000);

    // Deletes follow the same windows, open periods included.
    ASSERT_GT(appStates.saveAppState(AppState(MotionAnalysisAppState::background, 1500, -1)), 0);
    // The window [1000, 2000] removes starts 1000, 1500 and 2000, leaving 900 and 2001.
    EXPECT_TRUE(appStates.deleteAllAppStates(1000, 2000));
    EXPECT_EQ(startsOf(appStates.getAppStates(std::nullopt, std::nullopt)), (std::vector<std::int64_t>{900, 2001}));
    // A lone lower bound is ignored here too, so this delete removes every row.
    EXPECT_TRUE(appStates.deleteAllAppStates(0, std::nullopt));
    EXPECT_TRUE(appStates.getAppStates(std::nullopt, std::nullopt).empty());
}

TEST_F(MotionStoresTest, AStoredStateTextThatIsNoStateIsLeftOutWithOneErrorLine) {
    ASSERT_GT(appStates.saveAppState(AppState(MotionAnalysisAppState::background, 1, 2)), 0);
    // The capitalised text 'Foreground' matches no raw value, so the read must drop this row and
    // keep the two around it.
    ASSERT_TRUE(database()->execSQL("INSERT INTO app_states (state, start_ts, end_ts) VALUES ('Foreground', 2, 3)"));
    ASSERT_GT(appStates.saveAppState(AppState(MotionAnalysisAppState::foreground, 3, 4)), 0);
    // The capture starts after the writes, so the one line counted comes from the read.
    testsupport::ScopedLogCapture capture;
    EXPECT_EQ(startsOf(appStates.getAppStates(std::nullopt, std::nullopt)), (std::vector<std::int64_t>{1, 3}));
    const auto lines = capture->entries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message(), "returned state value Foreground not recognized, value does not match one of the "
                                  "possible MotionAnalysisAppState raw values");
    EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/dao/TDAppStateDao");
    EXPECT_EQ(lines[0].function, "getAppStates(startTs:endTs:)");

    ASSERT_TRUE(
        database()->execSQL("INSERT INTO motion_analysis (last_state, start_ts, end_ts) VALUES ('Static', 1, 2)"));
    const auto last = logs.getLastMotionAnalysisState();
    EXPECT_EQ(describe(last), "none/1");
    EXPECT_TRUE(capture->contains("returned state value Static not recognized, value does not match one of the "
                                  "possible MotionAnalysisLogState raw values"));
}

TEST_F(MotionStoresTest, LocationsKeepEveryFieldInItsColumnAndComeBackByTimestamp) {
    // Each numeric field has a different value, so a swapped column would show in the JSON
    // comparison.
    const MotionAnalysisLocation full("fused", 2000, 48.5, -3.25, 35.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5);
    ASSERT_GT(locations.saveLocation(full), 0);
    ASSERT_GT(locations.saveLocation(locationAt(3000)), 0);
    ASSERT_GT(locations.saveLocation(locationAt(1000)), 0);
    ASSERT_GT(locations.saveLocation(locationAt(3001)), 0);
    const auto window = locations.getLocations(1000, 3000);
    EXPECT_EQ(timestampsOf(window), (std::vector<std::int64_t>{1000, 2000, 3000}));
    nlohmann::ordered_json saved;
    nlohmann::ordered_json read;
    ASSERT_FALSE(full.encode(saved));
    ASSERT_FALSE(window[1]->encode(read));
    EXPECT_EQ(read, saved);
    // The sixth and seventh arguments, 1.5 and 2.5, land in vertical_accuracy and
    // horizontal_accuracy respectively, as read straight from the columns.
    EXPECT_EQ(textOf(*database(), "locations", "horizontal_accuracy || ',' || vertical_accuracy", "timestamp = 2000"),
              "2.5,1.5");
    // A lone upper bound is ignored, so all four rows come back.
    EXPECT_EQ(timestampsOf(locations.getLocations(std::nullopt, 2000)),
              (std::vector<std::int64_t>{1000, 2000, 3000, 3001}));
    // The delete uses the same inclusive window, which leaves only 3001.
    EXPECT_TRUE(locations.deleteAllLocations(1000, 3000));
    EXPECT_EQ(timestampsOf(locations.getLocations(std::nullopt, std::nullopt)), (std::vector<std::int64_t>{3001}));
}

TEST_F(MotionStoresTest, AStoredLocationComesBackUnderTheRangeRuleAndARefusedOneIsSkipped) {
    // The raw rows are: longitude 190; latitude 100; no latitude; and no provider with longitude
    // -540.
    ASSERT_TRUE(
        database()->execSQL("INSERT INTO locations (timestamp, provider, latitude, longitude, altitude) VALUES "
                            "(1, 'gps', 45.0, 190.0, 0.0), (2, 'gps', 100.0, 0.0, 0.0), (3, 'gps', NULL, 0.0, 0.0), "
                            "(4, NULL, -90.0, -540.0, 0.0)"));
    testsupport::ScopedLogCapture capture;
    const auto read = locations.getLocations(std::nullopt, std::nullopt);
    // Only rows 1 and 4 are kept. Latitude 100 is out of range and a NULL latitude is refused,
    // each with one warning.
    ASSERT_EQ(timestampsOf(read), (std::vector<std::int64_t>{1, 4}));
    // Longitudes are wrapped rather than refused: 190 becomes -170 and -540 becomes -180.
    EXPECT_EQ(read[0]->getLng(), -170.0);
    EXPECT_EQ(read[1]->getLng(), -180.0);
    // A NULL provider reads as the empty text.
    EXPECT_EQ(read[1]->getProvider(), "");
    // Columns left NULL are not available.
    EXPECT_EQ(read[0]->getSpeed(), -1.0);
    EXPECT_EQ(capture->count(LogLevel::warning), 2u);
    EXPECT_TRUE(capture->contains("stored location at 2 skipped: the latitude 100.0 lies outside [-90, 90]"));
}

TEST_F(MotionStoresTest, TheOpenLogIsInsertedReadRewrittenAndDeletedByItsId) {
    EXPECT_EQ(describe(logs.getLastMotionAnalysisState()), "none/-1");
    // Start equals end and the count is one, as for a log that has just been opened.
    const auto id = logs.saveMotionAnalysis(logOf(1000, 1000, 48.0, 1, MotionAnalysisLogState::locatedState));
    ASSERT_GT(id, 0);
    const auto first = logs.getLastMotionAnalysisState();
    EXPECT_EQ(first.second, id);
    EXPECT_EQ(describe(first), R"({"startTs":1000,"endTs":1000,"lastLat":1.5,"lastLng":2.5,"lastAlt":3.5,)"
                               R"("meanLat":48.0,"meanLng":96.0,"meanAlt":144.0,"locationsCount":1,)"
                               R"("lastState":"located"}/)" +
                                   std::to_string(id));

    // Running sums come back bit for bit.
    const double sum = 0.1 + 0.2;
    // The update answers 101 and rewrites every field of the row with this id, not just the end.
    EXPECT_EQ(logs.updateLastMotionAnalysisLog(id, logOf(1000, 61000, sum, 2, MotionAnalysisLogState::staticState)),
              101);
    const auto updated = logs.getLastMotionAnalysisState().first;
    ASSERT_NE(updated, nullptr);
    // Comparing bits catches any rounding by a text or float conversion through the column. 0.1 +
    // 0.2 is not exactly 0.3, and it must come back unchanged.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(updated->getMeanLat()), std::bit_cast<std::uint64_t>(sum));
    EXPECT_EQ(updated->getEndTs(), 61000);
    EXPECT_EQ(updated->getLastState(), MotionAnalysisLogState::staticState);

    // Another id changes nothing and still answers success.
    const std::string before = describe(logs.getLastMotionAnalysisState());
    // An unknown id matches no row, yet the update answers 101 and the delete answers true, so the
    // result alone does not tell a miss from a hit.
    EXPECT_EQ(logs.updateLastMotionAnalysisLog(id + 7, logOf(0, 0, 0, 0, MotionAnalysisLogState::dynamicState)), 101);
    EXPECT_TRUE(logs.deleteMotionAnalysisLog(id + 7));
    EXPECT_EQ(describe(logs.getLastMotionAnalysisState()), before);

    EXPECT_TRUE(logs.deleteMotionAnalysisLog(id));
    EXPECT_EQ(describe(logs.getLastMotionAnalysisState()), "none/-1");
    // Clearing a table that is already empty answers true.
    EXPECT_TRUE(logs.deleteAllMotionAnalysisLogs());
}

TEST_F(MotionStoresTest, OfSeveralOpenLogsTheNewestIsRead) {
    // In an empty table the ids start at 1 and grow by one with each save.
    ASSERT_EQ(logs.saveMotionAnalysis(logOf(1, 1, 0, 0, MotionAnalysisLogState::unlocatedState)), 1);
    ASSERT_EQ(logs.saveMotionAnalysis(logOf(2, 2, 0, 1, MotionAnalysisLogState::locatedState)), 2);
    // Both logs are open; the one with the higher id, 2, is read.
    EXPECT_EQ(logs.getLastMotionAnalysisState().second, 2);
    EXPECT_EQ(logs.getLastMotionAnalysisState().first->getStartTs(), 2);
    EXPECT_TRUE(logs.deleteAllMotionAnalysisLogs());
    EXPECT_EQ(describe(logs.getLastMotionAnalysisState()), "none/-1");
}

TEST_F(MotionStoresTest, NearbyPlacesComeBackByStartInTheirWindow) {
    ASSERT_GT(places.saveNearbyPlace(NearbyPlace(2000, 2100, 48.5, 2.5, 50, 120.25, "b")), 0);
    ASSERT_GT(places.saveNearbyPlace(NearbyPlace(999, 1500, 1, 2, 3, 4, "before")), 0);
    // Place a ends at 900, before its start, and is still kept, because only start_ts decides the
    // window.
    ASSERT_GT(places.saveNearbyPlace(NearbyPlace(1000, 900, 1, 2, 3, 4, "a")), 0);
    const auto window = places.getNearbyPlaces(1000, 2000);
    // 'before' starts at 999, one short of the window. The others come back by start: 1000, then
    // 2000.
    EXPECT_EQ(idsOf(window), (std::vector<std::string>{"a", "b"}));
    nlohmann::ordered_json read;
    ASSERT_FALSE(window[1]->encode(read));
    EXPECT_EQ(read.dump(),
              R"({"startTs":2000,"endTs":2100,"lat":48.5,"lng":2.5,"radius":50.0,"distance":120.25,"placeId":"b"})");
    // The delete takes the same window, so only 'before' is left.
    EXPECT_TRUE(places.deleteAllNearbyPlaces(1000, 2000));
    EXPECT_EQ(idsOf(places.getNearbyPlaces(std::nullopt, std::nullopt)), (std::vector<std::string>{"before"}));
}

TEST_F(MotionStoresTest, EmptyTablesAnswerNothingAndWritesStillSucceed) {
    EXPECT_TRUE(appStates.getAppStates(0, 10).empty());
    EXPECT_TRUE(locations.getLocations(std::nullopt, std::nullopt).empty());
    EXPECT_TRUE(places.getNearbyPlaces(0, 10).empty());
    EXPECT_EQ(describe(logs.getLastMotionAnalysisState()), "none/-1");
    // An update that changes no row answers 101, just as one that changes rows does.
    EXPECT_EQ(appStates.updateUncompeleteAppStates(5), 101);
    EXPECT_EQ(logs.updateLastMotionAnalysisLog(1, logOf(0, 0, 0, 0, MotionAnalysisLogState::staticState)), 101);
    EXPECT_TRUE(appStates.deleteAllAppStates(0, 10));
    // A lone upper bound is ignored, so this delete covers the whole empty table.
    EXPECT_TRUE(locations.deleteAllLocations(std::nullopt, 3));
    EXPECT_TRUE(places.deleteAllNearbyPlaces(0, 10));
    EXPECT_TRUE(logs.deleteMotionAnalysisLog(1));
    EXPECT_TRUE(logs.deleteAllMotionAnalysisLogs());
}

TEST_F(MotionStoresTest, WithoutItsTableEachOperationAnswersItsFailureWithOneErrorLine) {
    // All four tables are dropped, so every statement below fails when it is prepared.
    ASSERT_TRUE(appStates.drop());
    ASSERT_TRUE(locations.drop());
    ASSERT_TRUE(logs.drop());
    ASSERT_TRUE(places.drop());
    struct Case {
        std::function<bool()> failed; // runs the operation, answers whether it gave its failure value
        std::string message;
        std::string file;
        std::string function;
    };
    const std::string dao = "analytics/VayloAnalytics/dao/";
    // Each failure message ends with '1', a newline and SQLite's text for the missing table.
    const auto noTable = [](const char* table) { return std::string("1\nMessage: no such table: ") + table; };
    const MotionAnalysisLog log = logOf(0, 0, 0, 0, MotionAnalysisLogState::staticState);
    // The failure values differ by operation: -1 for saves, 0 for updates, an empty list or no log
    // for reads, and false for deletes.
    const std::vector<Case> cases{
        {[&] { return appStates.saveAppState(AppState(MotionAnalysisAppState::unknown, 1, 2)) == -1; },
         "INSERT statement could not be prepared - returned result: " + noTable("app_states"), dao + "TDAppStateDao",
         "saveAppState(appState:)"},
        {[&] { return appStates.getAppStates(0, 1).empty(); },
         "impossible to get AppState - Statement count not prepared, result = " + noTable("app_states"),
         dao + "TDAppStateDao", "getAppStates(startTs:endTs:)"},
        {[&] { return appStates.updateUncompeleteAppStates(1) == 0; },
         "impossible to update App State - Statement count not prepared, result = " + noTable("app_states"),
         dao + "TDAppStateDao", "updateUncompeleteAppStates(endTs:)"},
        {[&] { return !appStates.deleteAllAppStates(0, 1); },
         "impossible to delete all AppStates - Statement count not prepared, result = " + noTable("app_states"),
         dao + "TDAppStateDao", "deleteAllAppStates(startTs:endTs:)"},
        {[&] { return locations.saveLocation(locationAt(1)) == -1; },
         "INSERT statement could not be prepared - returned result: " + noTable("locations"), dao + "TDLocationDao",
         "saveLocation(location:)"},
        {[&] { return locations.getLocations(std::nullopt, std::nullopt).empty(); },
         "impossible to get Location - Statement count not prepared, result = " + noTable("locations"),
         dao + "TDLocationDao", "getLocations(startTs:endTs:)"},
        {[&] { return !locations.deleteAllLocations(0, 1); },
         "impossible to delete all Locations - Statement count not prepared, result = " + noTable("locations"),
         dao + "TDLocationDao", "deleteAllLocations(startTs:endTs:)"},
        {[&] { return logs.saveMotionAnalysis(log) == -1; },
         "INSERT statement could not be prepared - returned result: " + noTable("motion_analysis"),
         dao + "TDMotionAnalysisDao", "saveMotionAnalysis(motionAnalysisLog:)"},
        {[&] { return logs.updateLastMotionAnalysisLog(3, log) == 0; },
         "impossible to update Motion Analysis Log - Statement count not prepared, result = " +
             noTable("motion_analysis"),
         dao + "TDMotionAnalysisDao", "updateLastMotionAnalysisLog(_:motionAnalysisLog:)"},
        {[&] { return describe(logs.getLastMotionAnalysisState()) == "none/-1"; },
         "impossible to get MotionAnalysisState - Statement count not prepared, result = " + noTable("motion_analysis"),
         dao + "TDMotionAnalysisDao", "getLastMotionAnalysisState()"},
        {[&] { return !logs.deleteAllMotionAnalysisLogs(); },
         "impossible to delete all MotionAnalysisLogs - Statement count not prepared, result = " +
             noTable("motion_analysis"),
         dao + "TDMotionAnalysisDao", "deleteAllMotionAnalysisLogs()"},
        {[&] { return !logs.deleteMotionAnalysisLog(3); },
         "impossible to delete MotionAnalysisLogs with id 3 - Statement count not prepared, result = " +
             noTable("motion_analysis"),
         dao + "TDMotionAnalysisDao", "deleteMotionAnalysisLog(logId:)"},
        {[&] { return places.saveNearbyPlace(NearbyPlace(1, 2, 3, 4, 5, 6, "p")) == -1; },
         "INSERT statement could not be prepared - returned result: " + noTable("nearby_places"),
         dao + "TDNearbyPlaceDao", "saveNearbyPlace(nearbyPlace:)"},
        {[&] { return places.getNearbyPlaces(0, 1).empty(); },
         "impossible to get NearbyPlace - Statement count not prepared, result = " + noTable("nearby_places"),
         dao + "TDNearbyPlaceDao", "getNearbyPlaces(startTs:endTs:)"},
        {[&] { return !places.deleteAllNearbyPlaces(0, 1); },
         "impossible to delete all NearbyPlaces - Statement count not prepared, result = " + noTable("nearby_places"),
         dao + "TDNearbyPlaceDao", "deleteAllNearbyPlaces(startTs:endTs:)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // A fresh capture for each case keeps the one-line count per operation.
        testsupport::ScopedLogCapture capture;
        EXPECT_TRUE(c.failed());
        const auto lines = capture->entries();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::error);
        EXPECT_EQ(lines[0].message(), c.message);
        EXPECT_EQ(lines[0].file, c.file);
        EXPECT_EQ(lines[0].function, c.function);
    }
}

TEST_F(MotionStoresTest, AFailedWriteSyncOrLockLosesNothingReturnedAndLeavesTheFileIntact) {
    // From here on, the fault VFS sits under the connection, and failNth arms a failure of the
    // given operation.
    auto& vfs = world.files().useSQLiteFaultVfs();
    std::vector<std::int64_t> savedStarts;
    // One log is saved before any fault is armed, so the updates below have a row to rewrite.
    std::int64_t logId = logs.saveMotionAnalysis(logOf(1, 1, 0, 1, MotionAnalysisLogState::locatedState));
    ASSERT_GT(logId, 0);
    std::int64_t logEnd = 1;
    for (const Operation operation : {Operation::write, Operation::sync, Operation::lock}) {
        SCOPED_TRACE(static_cast<int>(operation));
        testsupport::ScopedLogCapture capture;
        // The start is ten times one more than the operation's value, so each round saves a
        // different start.
        const std::int64_t start = 10 * (static_cast<std::int64_t>(operation) + 1);
        vfs.failNth(operation);
        // A start is recorded only when the save reports a row id. A save that reports failure
        // must be absent after the reopen, and one that reports success must be present.
        if (appStates.saveAppState(AppState(MotionAnalysisAppState::background, start, -1)) > 0) {
            savedStarts.push_back(start);
        }
        vfs.failNth(operation);
        // The log's end follows the same rule: logEnd moves only when the update reports 101.
        if (logs.updateLastMotionAnalysisLog(logId, logOf(1, start, 0, 1, MotionAnalysisLogState::locatedState)) ==
            101) {
            logEnd = start;
        }
        if (operation == Operation::sync) {
            // At level NORMAL a commit does not sync; the copy of the log back
            // into the database does, and fails without harm.
            vfs.failNth(operation);
            // Under the armed sync fault, the checkpoint must answer failure.
            EXPECT_FALSE(database()->execSQL("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        // Each round ends healed, so the next round arms its own fault on a working file.
        vfs.heal();
        // Every round must log at least one error; the exact count depends on where the fault
        // lands.
        EXPECT_GE(capture->count(LogLevel::error), 1u);
    }
    // Once healed, every write goes through.
    ASSERT_GT(appStates.saveAppState(AppState(MotionAnalysisAppState::foreground, 99, -1)), 0);
    savedStarts.push_back(99);

    VayloDbManager::resetSharedForTesting(); // closes the connection
    auto db = database();
    ASSERT_NE(db, nullptr);
    // integrity_check answers the single row 'ok' for a sound file, and textOf reads only the
    // first row.
    EXPECT_EQ(textOf(*db, "pragma_integrity_check", "integrity_check"), "ok");
    // The reopened file holds exactly the starts whose saves reported success, plus 99, in start
    // order.
    EXPECT_EQ(startsOf(appStates.getAppStates(std::nullopt, std::nullopt)), savedStarts);
    EXPECT_EQ(logs.getLastMotionAnalysisState().first->getEndTs(), logEnd);
}

TEST_F(MotionStoresTest, RowsWrittenBeforeTheProcessIsKilledAreThereOnReopen) {
    VayloDbManager::resetSharedForTesting(); // the child opens its own connection
    // Flushing before the fork keeps buffered output from being written out by both processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child writes to every table, then is killed at once: nothing
        // closes the database or copies the log back.
        bool ok = true;
        for (std::int64_t i = 1; i <= 3; ++i) {
            // Each table starts empty, so the i-th save must answer row id i.
            ok = ok && appStates.saveAppState(AppState(MotionAnalysisAppState::foreground, i, -1)) == i;
            ok = ok && locations.saveLocation(locationAt(i)) == i;
            ok = ok && places.saveNearbyPlace(NearbyPlace(i, i, 1, 2, 3, 4, "p")) == i;
        }
        ok = ok && appStates.updateUncompeleteAppStates(50) == 101;
        const auto id = logs.saveMotionAnalysis(logOf(1, 3, 6, 3, MotionAnalysisLogState::staticState));
        ok = ok && id == 1 &&
             logs.updateLastMotionAnalysisLog(id, logOf(1, 4, 8, 4, MotionAnalysisLogState::staticState)) == 101;
        // Exit code 1 marks a failed write. The parent's WIFSIGNALED check then fails and prints
        // that code.
        if (!ok) ::_exit(1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // The -wal file is still there, since the child never closed the database.
    EXPECT_TRUE(fs::exists(databasePath().string() + "-wal"));

    // database() opens a new connection here, and it must find the killed child's rows.
    auto db = database();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(textOf(*db, "pragma_integrity_check", "integrity_check"), "ok");
    const auto states = appStates.getAppStates(std::nullopt, std::nullopt);
    EXPECT_EQ(startsOf(states), (std::vector<std::int64_t>{1, 2, 3}));
    // The update to 50, made after the saves, reached all three open rows.
    for (const auto& state : states) EXPECT_EQ(state->getEndTs(), 50);
    EXPECT_EQ(timestampsOf(locations.getLocations(std::nullopt, std::nullopt)), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(places.getNearbyPlaces(std::nullopt, std::nullopt).size(), 3u);
    const auto last = logs.getLastMotionAnalysisState();
    ASSERT_NE(last.first, nullptr);
    // The update's end 4 and count 4 replaced the log's first values, end 3 and count 3.
    EXPECT_EQ(last.first->getEndTs(), 4);
    EXPECT_EQ(last.first->getLocationsCount(), 4);
}

} // namespace

} // namespace ORVANE_UNITY_ID
