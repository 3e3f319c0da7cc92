/*
 * Checks three record kinds: region enter and exit records built from platform regions, visit
 * records built from platform visits, and notification-filter records. Visit records turn their
 * dates into milliseconds and stamp the location when the record is built. They come from create,
 * which can refuse a visit. Filter records take their kind from the caller, write a content's
 * place keys, then the strategy. The visit test moves the world's clock between two builds.
 */
#include "PlaceContentFixtures.hpp"

#include "VayloAnalytics/model/log/VayloLogBeaconRegion.hpp"
#include "VayloAnalytics/model/log/VayloLogDataVisit.hpp"
#include "VayloAnalytics/model/log/VayloLogNotificationFilter.hpp"
#include "VayloAnalytics/model/log/VayloLogVisit.hpp"
#include "platform/BeaconRegion.hpp"
#include "platform/CircularRegion.hpp"
#include "platform/sim/World.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ORVANE_UNITY_ID {

namespace {

using namespace placelogtest;

// The UUID shared by the beacon regions; the record writes it in upper case.
const platform::Uuid kUuid = *platform::Uuid::parse("0b1e2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

class RegionVisitFilterLogTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

TEST_F(RegionVisitFilterLogTest, ARegionRecordWritesTheBeaconPartsOnlyForABeaconRegion) {
    const platform::BeaconRegion both(kUuid, 1, 2, "shop-entrance");
    const platform::BeaconRegion uuidOnly(kUuid, "shop");
    const platform::CircularRegion circle({48.85, 2.35}, 200, "mall");
    // keys is the exact key list after the common ones, and major and minor are the expected
    // values when those keys are written.
    const struct {
        const platform::Region& region;
        bool enter;
        const char* subtype;
        std::vector<std::string> keys;
        Json major;
        Json minor;
    } cases[] = {
        {both, true, "BEACON_ENTER_REGION", {"identifier", "description", "uuid", "minor", "major"}, "1", "2"},
        {uuidOnly, false, "BEACON_EXIT_REGION", {"identifier", "description", "uuid", "minor", "major"}, "", ""},
        {circle, true, "BEACON_ENTER_REGION", {"identifier", "description"}, nullptr, nullptr},
    };
    // A UUID-only region still writes all five beacon keys, with empty texts for major and minor,
    // while a circular region writes only identifier and description. minor comes before major in
    // the written order.
    for (const auto& c : cases) {
        const Json data = encoded(vaylo::VayloLogBeaconRegion(c.enter, c.region))["data"];
        EXPECT_EQ(data["subtype"], c.subtype);
        EXPECT_EQ(keysAfter(data), c.keys) << c.region.identifier();
        EXPECT_EQ(data["identifier"], c.region.identifier());
        EXPECT_EQ(data["description"], c.region.description());
        // Two keys means a region with no beacon parts, so there is no uuid, major or minor to
        // check.
        if (c.keys.size() == 2) continue;
        EXPECT_EQ(data["uuid"], "0B1E2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
        EXPECT_EQ(data["major"], c.major);
        EXPECT_EQ(data["minor"], c.minor);
    }
}

// Dates in milliseconds, the fraction dropped; the platform's 0 (unknown
// arrival, visit going on) converted as any date; the location stamped when
// the record is built.
TEST_F(RegionVisitFilterLogTest, AVisitRecordConvertsItsDatesAndStampsItsLocation) {
    platform::Visit visit;
    visit.coordinate = {45.75, 4.85};
    // 1.5 s becomes 1500 ms.
    visit.arrivalDate = 1.5;
    visit.departureDate = 0;
    // The clock is read before create, so the first record's location stamp can be predicted
    // exactly.
    const double builtAt = world.now();
    const auto first = vaylo::VayloLogVisit::create(visit);
    // Advancing the clock by 2 s between the two creates moves the location timestamp by 2000 ms,
    // while the dates, read from the same visit, stay the same.
    world.advance(2.0);
    const auto second = vaylo::VayloLogVisit::create(visit);
    ASSERT_TRUE(first && second);
    const Json a = encoded(*first)["data"];
    const Json b = encoded(*second)["data"];
    EXPECT_EQ(a["subtype"], "VISIT");
    EXPECT_EQ(keysAfter(a), (std::vector<std::string>{"arrivalDate", "departureDate", "location"}));
    EXPECT_EQ(a["arrivalDate"], 1500);
    EXPECT_EQ(a["departureDate"], 0);
    EXPECT_EQ(a["location"]["lat"], 45.75);
    EXPECT_EQ(a["location"]["timestamp"], *orvane::NumberUtils::secondsToMilliseconds(builtAt));
    EXPECT_EQ(b["arrivalDate"], a["arrivalDate"]);
    EXPECT_EQ(b["location"]["timestamp"].get<std::int64_t>() - a["location"]["timestamp"].get<std::int64_t>(), 2000);

    // -0.0019 s is -1.9 ms and becomes -1, so the fraction is cut toward zero. 1700000000.0009 s
    // is 1700000000000.9 ms and becomes 1700000000000.
    visit.arrivalDate = -0.0019;
    visit.departureDate = 1700000000.0009;
    const Json truncated = encoded(*vaylo::VayloLogVisit::create(visit))["data"];
    EXPECT_EQ(truncated["arrivalDate"], -1);
    EXPECT_EQ(truncated["departureDate"], 1700000000000);
}

// A date without a value in milliseconds refuses the record, with one error
// line, instead of converting it out of range.
TEST_F(RegionVisitFilterLogTest, AVisitDateWithoutAValueRefusesTheRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double arrival;
        double departure;
        const char* line;
    } cases[] = {
        {nan, 10, "the visit's arrival date nan has no value in milliseconds; no record"},
        {10, inf, "the visit's departure date inf has no value in milliseconds; no record"},
        {-1e300, 10, "the visit's arrival date -1e+300 has no value in milliseconds; no record"},
        {10, 9.3e15, "the visit's departure date 9300000000000000.0 has no value in milliseconds; no record"},
    };
    // NaN and infinity have no value at all. -1e300 s and 9.3e15 s are finite, but in milliseconds
    // (9.3e15 s is 9.3e18 ms) they do not fit, so they are refused as well. The message prints
    // each date in its shortest form.
    for (const auto& c : cases) {
        platform::Visit visit;
        visit.arrivalDate = c.arrival;
        visit.departureDate = c.departure;
        testsupport::ScopedLogCapture logs;
        EXPECT_FALSE(vaylo::VayloLogVisit::create(visit)) << c.line;
        EXPECT_FALSE(vaylo::VayloLogDataVisit::create(visit)) << c.line;
        const auto lines = logs->matching(c.line);
        // Both create calls are refused and each produces one matching line, so the count is two.
        ASSERT_EQ(lines.size(), 2u) << c.line;
        EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
        EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/model/log/VayloLogDataVisit");
        EXPECT_EQ(lines[0].function, "init(visit:)");
    }
}

TEST_F(RegionVisitFilterLogTest, AFilterRecordWritesThePlaceKeysThenItsStrategy) {
    auto parts = fullParts();
    // A geofence place with distance 12 makes the filter record write a distance key between
    // radius and is_exit_notification.
    parts.place = geofencePlace(12.0);
    const Json created = encoded(vaylo::VayloLogNotificationFilter(
        vaylo::LogSubType::enterNotificationFilter, "spamMax", true, notification(details(parts))))["data"];
    EXPECT_EQ(created["subtype"], "ENTER_NOTIFICATION_FILTER");
    EXPECT_EQ(keysAfter(created),
              (std::vector<std::string>{"access_name", "access_id", "poi_id", "poi_name", "url", "tag", "techno_hash",
                                        "techno_type", "campaign_id", "campaign_name", "beacon", "location",
                                        "user_location", "radius", "distance", "is_exit_notification",
                                        "is_persistent_notification", "strategyName", "strategyType"}));
    EXPECT_EQ(created["access_id"], "acc-1");
    EXPECT_EQ(created["distance"], 12.0);
    EXPECT_EQ(created["strategyName"], "spamMax");
    EXPECT_EQ(created["strategyType"], "CREATE");

    const Json deleted =
        encoded(vaylo::VayloLogNotificationFilter(vaylo::LogSubType::redirect, "region", false, nullptr))["data"];
    EXPECT_EQ(deleted["subtype"], "REDIRECT");
    EXPECT_EQ(deleted["strategyType"], "DELETE");
    EXPECT_FALSE(deleted.contains("distance"));
    // Reading from is_persistent_notification shows that the two strategy keys always come last.
    EXPECT_EQ(keysAfter(deleted, "is_persistent_notification"),
              (std::vector<std::string>{"strategyName", "strategyType"}));
    for (const char* key : {"access_name", "tag", "beacon", "location", "radius", "is_exit_notification"}) {
        EXPECT_TRUE(deleted[key].is_null()) << key;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
