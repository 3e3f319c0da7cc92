/*
 * Checks the logs tied to geofencing: region updates, location updates and the fuse state.
 * encodedData also checks the "app_mobile" envelope, and ownKeys checks that at least twelve keys
 * exist before returning the ones after the common twelve. fix supplies a location with
 * coordinates, accuracy and a fractional timestamp, used across the tests. The fuse tests cover
 * how second values become whole milliseconds, and how a value with no millisecond form makes the
 * factory return nothing and log a single error line.
 */
#include "VayloAnalytics/model/log/VayloLogDataGeoFuseState.hpp"
#include "VayloAnalytics/model/log/VayloLogGeoFuseState.hpp"
#include "VayloAnalytics/model/log/VayloLogGeoLocationUpdate.hpp"
#include "VayloAnalytics/model/log/VayloLogGeoRegionUpdate.hpp"
#include "platform/BeaconRegion.hpp"
#include "platform/CircularRegion.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using Json = nlohmann::ordered_json;

Json encodedData(const vaylo::VayloLog& log) {
    Json json;
    const auto error = log.encode(json);
    EXPECT_FALSE(error.has_value()) << error->description;
    EXPECT_EQ(json["t"], "app_mobile");
    return json["data"];
}

// The keys that follow the twelve common ones.
std::vector<std::string> ownKeys(const Json& data) {
    std::vector<std::string> names;
    for (const auto& [key, value] : data.items()) names.push_back(key);
    // EXPECT_GE only reports a shortfall; names.at(11) below still throws if fewer than twelve
    // keys were written.
    EXPECT_GE(names.size(), 12u);
    EXPECT_EQ(names.at(11), "time_in_db");
    return {names.begin() + 12, names.end()};
}

platform::Location fix() {
    platform::Location location;
    location.coordinate = {48.8566, 2.3522};
    location.horizontalAccuracy = 20;
    // 1700000000.25 s is written as 1700000000250 ms in the user location.
    location.timestamp = 1700000000.25;
    return location;
}

class GeofenceLogTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

// A circular region adds its radius and centre after the user location. A beacon region writes
// only the identifier, type and user location.
TEST_F(GeofenceLogTest, ARegionUpdateWritesRadiusAndCenterOnlyForACircularRegion) {
    const platform::CircularRegion circle({43.6, 1.44}, 150, "shop-12");
    Json circular = encodedData(vaylo::VayloLogGeoRegionUpdate(fix(), "monitoring", circle));
    EXPECT_EQ(circular["subtype"], "GEOFENCE_REGION_UPDATE");
    EXPECT_EQ(ownKeys(circular), (std::vector<std::string>{"region_identifier", "region_type", "user_location",
                                                           "region_radius", "region_center"}));
    EXPECT_EQ(circular["region_identifier"], "shop-12");
    EXPECT_EQ(circular["region_type"], "monitoring");
    EXPECT_EQ(circular["user_location"], Json::parse(R"({"lat":48.8566,"lng":2.3522,"timestamp":1700000000250,
                                                         "accuracy":20})"));
    EXPECT_EQ(circular["region_radius"], 150);
    EXPECT_EQ(circular["region_center"], Json::parse(R"({"lat":43.6,"lng":1.44})"));

    const platform::BeaconRegion beacons(*platform::Uuid::parse("11112222-3333-4444-5555-666677778888"), 1, "b-1");
    Json beacon = encodedData(vaylo::VayloLogGeoRegionUpdate(fix(), "ranging", beacons));
    EXPECT_EQ(ownKeys(beacon), (std::vector<std::string>{"region_identifier", "region_type", "user_location"}));
    EXPECT_EQ(beacon["region_identifier"], "b-1");
}

TEST_F(GeofenceLogTest, ALocationUpdateWritesItsLocationOrNullThenItsTexts) {
    // A missing location still writes its key, as null, before from and when.
    Json without = encodedData(vaylo::VayloLogGeoLocationUpdate(std::nullopt, "visit", "background"));
    EXPECT_EQ(without["subtype"], "GEOFENCE_UPDATE_LOCATION");
    EXPECT_EQ(ownKeys(without), (std::vector<std::string>{"location", "from", "when"}));
    EXPECT_TRUE(without["location"].is_null());
    EXPECT_EQ(without["from"], "visit");
    EXPECT_EQ(without["when"], "background");

    Json with = encodedData(vaylo::VayloLogGeoLocationUpdate(fix(), "", ""));
    EXPECT_EQ(with["location"]["timestamp"], 1700000000250);
    EXPECT_EQ(with["from"], "");
}

// Seconds become milliseconds by multiplying by 1000 and truncating toward zero. So 0.0019 s gives
// 1, -0.0019 gives -1, -2.0009 gives -2000, and 1700000000.9999 gives 1700000000999.
TEST_F(GeofenceLogTest, FuseTimesAreWholeMillisecondsTruncatedTowardZero) {
    const struct {
        double timer, timestamp;
        std::int64_t timerMs, timestampMs;
    } cases[] = {{1.5, 0.0019, 1500, 1}, {0, -0.0019, 0, -1}, {-2.0009, 1700000000.9999, -2000, 1700000000999}};
    for (const auto& c : cases) {
        const auto log = vaylo::VayloLogGeoFuseState::create(7, c.timer, c.timestamp);
        ASSERT_TRUE(log);
        Json data = encodedData(*log);
        EXPECT_EQ(data["subtype"], "FUSE_STATUS");
        EXPECT_EQ(ownKeys(data),
                  (std::vector<std::string>{"maxAuthorizedUpdates", "currentUpdatesTimer", "newAuthorisedTimestamp"}));
        EXPECT_EQ(data["maxAuthorizedUpdates"], 7);
        EXPECT_EQ(data["currentUpdatesTimer"], c.timerMs) << c.timer;
        EXPECT_EQ(data["newAuthorisedTimestamp"], c.timestampMs) << c.timestamp;
    }
}

// NaN, either infinity, or a value whose product with 1000 leaves the 64-bit range makes create
// return nothing. It also writes one error line naming the field and the value in seconds.
TEST_F(GeofenceLogTest, AFuseTimeWithoutMillisecondsRefusesTheRecordWithAnErrorLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double timer, timestamp;
        const char* named;
    } cases[] = {{nan, 1, "currentUpdatesTimer nan s"},
                 {1, inf, "newAuthoriszedTimestamp inf s"},
                 {-inf, 1, "currentUpdatesTimer -inf s"},
                 {1, 9.3e15, "newAuthoriszedTimestamp 9300000000000000.0 s"}, // * 1000 overflows 64 bits
                 {-9.3e15, nan, "currentUpdatesTimer -9300000000000000.0 s"}};
    for (const auto& c : cases) {
        // A fresh capture for each case, so exactly one matching line is expected each time.
        testsupport::ScopedLogCapture logs;
        // In the last case both times are bad, yet only one line is expected, and it names
        // currentUpdatesTimer.
        EXPECT_FALSE(vaylo::VayloLogGeoFuseState::create(3, c.timer, c.timestamp)) << c.named;
        const auto lines = logs->matching("has no value in milliseconds; the record is refused");
        ASSERT_EQ(lines.size(), 1u) << c.named;
        EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
        EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/model/log/VayloLogDataGeoFuseState");
        EXPECT_EQ(lines[0].function, "init(maxAuthorizedUpdates:currentUpdatesTimer:newAuthoriszedTimestamp:)");
        EXPECT_NE(lines[0].message().find(c.named), std::string::npos) << lines[0].message();
    }
    // The data factory refuses a NaN timer on its own as well.
    EXPECT_FALSE(vaylo::VayloLogDataGeoFuseState::create(3, nan, 0));
}

} // namespace

} // namespace ORVANE_UNITY_ID
