/*
 * Tests how a motion-analysis record turns into the "data" payload of an encoded log, and how that
 * payload decodes back. The helpers build a location, build a MotionAnalysisLog that starts at
 * 1000, and return the "data" member after an encode that is expected not to fail. The first test
 * runs a table of states through the record. It checks the analysis type, the location count, the
 * three list keys, and which of the mean, start and end locations are written. The other tests
 * cover an open end time, sharing of the last app state, enrichment of an empty app-state list,
 * and reading a payload back.
 */
#include "VayloAnalytics/model/log/VayloLogMotionAnalysis.hpp"

#include "VayloConnection/AnalyticsInfo.hpp"
#include "VayloConnection/ServerTimeProvider.hpp"
#include "platform/sim/World.hpp"
#include "support/ManualTime.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace vaylo;
using Json = nlohmann::ordered_json;
using State = MotionAnalysisLogState;

// Only the timestamp and the coordinates vary. The provider "gps" and the six accuracy, speed and
// bearing values are the same in every location built here.
std::shared_ptr<MotionAnalysisLocation> location(std::int64_t ts, double lat, double lng, double alt) {
    return std::make_shared<MotionAnalysisLocation>("gps", ts, lat, lng, alt, 3.0, 5.0, 1.5, 0.5, 90.0, 10.0);
}

// The arguments fill the log's mean slots, which the record divides by `count`. The
// last-coordinate slots are always 1.0, 2.0 and 3.0.
MotionAnalysisLog logOf(State state, double sumLat, double sumLng, double sumAlt, std::int64_t count,
                        std::int64_t end = 5000) {
    return MotionAnalysisLog(1000, end, 1.0, 2.0, 3.0, sumLat, sumLng, sumAlt, count, state);
}

// The failure is reported as a non-fatal expectation, so the helper still returns, and its
// caller's checks then fail on the missing data.
Json payloadOf(const VayloLog& log) {
    Json json;
    const auto error = log.encode(json);
    EXPECT_FALSE(error.has_value()) << (error ? error->description : "");
    return json["data"];
}

class VayloLogMotionAnalysisTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

TEST_F(VayloLogMotionAnalysisTest, TheStateDecidesTheAnalysisTypeAndTheLocationMaps) {
    // Two locations with distinct timestamps and coordinates, so that "first" and "last" can be
    // told apart.
    const std::vector<std::shared_ptr<MotionAnalysisLocation>> two{location(1000, 10, 20, 30),
                                                                   location(2000, 11, 21, 31)};
    struct Case {
        const char* name;
        MotionAnalysisLog log;
        std::vector<std::shared_ptr<MotionAnalysisLocation>> locations;
        const char* type;
        Json mean; // null: absent
        Json start;
        Json end;
    };
    const Json none;
    // Worked case: a static log with sums 96, 12 and 300 over a count of 2 yields the mean 48, 6
    // and 150. A count of 0 with no locations yields zeros. A located log with one location uses
    // that location as both start and end. A dynamic log with no locations writes no start or end.
    const std::vector<Case> cases{
        {"static sums over the count", logOf(State::staticState, 96.0, 12.0, 300.0, 2), two, "STATIC",
         Json{{"lat", 48.0}, {"lng", 6.0}, {"alt", 150.0}}, none, none},
        {"static without locations",
         logOf(State::staticState, 96.0, 12.0, 300.0, 0),
         {},
         "STATIC",
         Json{{"lat", 0.0}, {"lng", 0.0}, {"alt", 0.0}},
         none,
         none},
        {"located is sent as dynamic",
         logOf(State::locatedState, 10, 20, 30, 1),
         {two[0]},
         "DYNAMIC",
         none,
         Json{{"lat", 10.0}, {"lng", 20.0}, {"alt", 30.0}},
         Json{{"lat", 10.0}, {"lng", 20.0}, {"alt", 30.0}}},
        {"dynamic: first and last", logOf(State::dynamicState, 11, 21, 31, 2), two, "DYNAMIC", none,
         Json{{"lat", 10.0}, {"lng", 20.0}, {"alt", 30.0}}, Json{{"lat", 11.0}, {"lng", 21.0}, {"alt", 31.0}}},
        {"dynamic without locations", logOf(State::dynamicState, 11, 21, 31, 2), {}, "DYNAMIC", none, none, none},
        {"unlocated", logOf(State::unlocatedState, -1, -1, -1, 0), {}, "UNLOCATED", none, none, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor takes the log, the locations, the app states, the motion states and the
        // nearby places, in that order.
        VayloLogMotionAnalysis record(c.log, c.locations, {}, {}, {});
        const Json data = payloadOf(record);
        EXPECT_EQ(data["subtype"], "MOTION_ANALYSIS");
        EXPECT_EQ(data["analysis_type"], c.type);
        EXPECT_EQ(data["start_ts"], 1000);
        EXPECT_EQ(data["end_ts"], 5000);
        EXPECT_EQ(data["locations"].size(), c.locations.size());
        for (const char* key : {"nearby_places", "app_states", "motion_states"}) {
            EXPECT_EQ(data[key], Json::array()) << key;
        }
        // A missing key is read as the null `none`, so one comparison covers both "absent" and an
        // expected object.
        EXPECT_EQ(data.contains("mean_location") ? data["mean_location"] : none, c.mean);
        EXPECT_EQ(data.contains("start_location") ? data["start_location"] : none, c.start);
        EXPECT_EQ(data.contains("end_location") ? data["end_location"] : none, c.end);
    }
}

TEST_F(VayloLogMotionAnalysisTest, AnOpenEndTakesTheTimeOfBuildingAndTheLastOpenAppStateIsShared) {
    auto closedThen = std::make_shared<AppState>(MotionAnalysisAppState::foreground, 1000, 1500);
    auto open = std::make_shared<AppState>(MotionAnalysisAppState::background, 1500, -1);
    // An end of -1 marks the log as still open. The payload's end_ts then takes the simulated
    // world's current time in milliseconds.
    VayloLogMotionAnalysis stillOpen(logOf(State::unlocatedState, -1, -1, -1, 0, -1), {}, {closedThen, open}, {}, {});
    const Json first = payloadOf(stillOpen);
    EXPECT_EQ(first["end_ts"], static_cast<std::int64_t>(world.now() * 1000));
    EXPECT_EQ(open->getEndTs(), -1); // the log's own end is -1

    // Building a record whose log end is 5000 closes the last app state through the shared
    // pointer.
    VayloLogMotionAnalysis ended(logOf(State::unlocatedState, -1, -1, -1, 0, 5000), {}, {closedThen, open}, {}, {});
    EXPECT_EQ(open->getEndTs(), 5000); // the caller's object changed too
    // The earlier, already closed state keeps its own end.
    EXPECT_EQ(closedThen->getEndTs(), 1500);
    EXPECT_EQ(payloadOf(ended)["app_states"][1]["endTs"], 5000);
}

TEST_F(VayloLogMotionAnalysisTest, EnrichmentFillsAnEmptyAppStateListFromTheApplicationState) {
    // Enrichment needs a server time provider. This one reads a manual clock and the simulated
    // world's standard key-value store.
    ServerTimeProvider server{std::make_shared<testsupport::ManualTime>(), world.keyValueStores().standard()};
    const AnalyticsInfo info;
    for (const auto& [appState, expected] :
         std::vector<std::pair<std::string, std::string>>{{"fg", "foreground"}, {"bg", "background"}}) {
        // The app-state list is empty, so enrichment creates one entry spanning the log's 1000 to
        // 5000. Its state is named from the raw "fg" or "bg" text, which also goes unchanged into
        // app_state.
        VayloLogMotionAnalysis record(logOf(State::staticState, 2, 2, 2, 2), {}, {}, {}, {});
        record.enrich(info, server, false, false, appState, std::nullopt);
        const Json data = payloadOf(record);
        EXPECT_EQ(data["app_state"], appState);
        EXPECT_EQ(data["app_states"], Json::parse(R"([{"startTs":1000,"endTs":5000,"state":")" + expected + "\"}]"));
    }
    auto given = std::make_shared<AppState>(MotionAnalysisAppState::background, 1000, 2000);
    // A non-empty list is kept as given. Enriching with "fg" neither adds an entry nor changes the
    // background state.
    VayloLogMotionAnalysis withStates(logOf(State::staticState, 2, 2, 2, 2), {}, {given}, {}, {});
    withStates.enrich(info, server, false, false, "fg", std::nullopt);
    EXPECT_EQ(payloadOf(withStates)["app_states"].size(), 1u);
    EXPECT_EQ(payloadOf(withStates)["app_states"][0]["state"], "background");
}

TEST_F(VayloLogMotionAnalysisTest, APayloadReadsBackFromItsTenKeysAndRefusesAMissingOne) {
    auto walking = std::make_shared<MotionState>(orvane::MotionType::WALKING, 95.0, 1000, 5000);
    auto place = std::make_shared<NearbyPlace>(1000, 2000, 48.85, 2.35, 50.0, 12.5, "shop-1");
    VayloLogMotionAnalysis record(logOf(State::dynamicState, 11, 21, 31, 2), {location(1000, 10, 20, 30)}, {},
                                  {walking}, {place});
    Json data = payloadOf(record);
    data["mean_location"] = nullptr; // encoding leaves an empty member out; reading needs every key
    const auto decoded = VayloLogDataMotionAnalysis::decode(data);
    ASSERT_TRUE(decoded);
    Json again;
    // The decoded payload must encode again without error. Every key except the null mean_location
    // must come back equal.
    ASSERT_FALSE(decoded->encode(again).has_value());
    for (const char* key : {"analysis_type", "start_ts", "end_ts", "locations", "nearby_places", "app_states",
                            "motion_states", "start_location", "end_location"}) {
        EXPECT_EQ(again[key], data[key]) << key;
    }
    EXPECT_FALSE(again.contains("mean_location"));

    Json nulls = data;
    // A null "locations" decodes as an absent list instead of failing.
    nulls["locations"] = nullptr;
    nulls["mean_location"] = nullptr;
    ASSERT_TRUE(VayloLogDataMotionAnalysis::decode(nulls));
    EXPECT_FALSE(VayloLogDataMotionAnalysis::decode(nulls)->locations.has_value());

    Json missing = data;
    // Removing the key, unlike setting it to null, makes decoding fail, and the error message
    // names the key.
    missing.erase("mean_location");
    std::string error;
    EXPECT_FALSE(VayloLogDataMotionAnalysis::decode(missing, &error));
    EXPECT_NE(error.find("mean_location"), std::string::npos) << error;
}

} // namespace

} // namespace ORVANE_UNITY_ID
