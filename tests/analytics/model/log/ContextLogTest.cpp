/*
 * Checks the CONTEXT log, which records a last location, where that location came from and the
 * places nearby. The places are turned into entries when the log is built, so the log keeps
 * entries rather than the places themselves. In this test only beacons and geofences become
 * entries, each with its keys in a fixed order. Optional values that are absent leave their keys
 * out. encodedData and ownKeys strip the envelope and the twelve common keys, as in the other log
 * tests.
 */
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "VayloAnalytics/model/log/VayloLogContext.hpp"
#include "VayloAnalytics/model/log/VayloLogDataContext.hpp"
#include "VayloConnection/VayloPlaceLocation.hpp"
#include "platform/sim/World.hpp"
#include "support/TestBeacons.hpp"
#include "support/TestPlace.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using Json = nlohmann::ordered_json;

Json encodedData(const vaylo::VayloLog& log) {
    Json json;
    const auto error = log.encode(json);
    EXPECT_FALSE(error.has_value()) << error->description;
    return json["data"];
}

// The keys that follow the twelve common ones.
std::vector<std::string> ownKeys(const Json& data) {
    std::vector<std::string> names;
    for (const auto& [key, value] : data.items()) names.push_back(key);
    EXPECT_EQ(names.at(11), "time_in_db");
    return {names.begin() + 12, names.end()};
}

// Builds a geofence with a fixed centre and radius 120.5. The distance is optional, and when it is
// absent the entry writes -1.
std::shared_ptr<vaylo::VayloPlaceLocation> geofence(const std::string& id, std::optional<double> distance) {
    platform::Location centre;
    centre.coordinate = {43.6, 1.44};
    return vaylo::VayloPlaceLocation::create(id, centre, 120.5, distance);
}

class ContextLogTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

TEST_F(ContextLogTest, NearbyPlacesBecomeEntriesInPlaceOrderAndOthersAreSkipped) {
    std::vector<orvane::PlacePtr> places{testsupport::placeBeacon("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb", 12, 7, -61),
                                         geofence("shop-1", std::nullopt), testsupport::place("other"), nullptr,
                                         geofence("shop-2", 35.5)};
    // A weak pointer to the first geofence shows whether the log holds a reference to the place.
    const std::weak_ptr<orvane::Place> watched = places[1];
    // The timestamp is in seconds and is written as whole milliseconds: 1700000000.5 s becomes
    // 1700000000500.
    const vaylo::VayloLogContext log(orvane::LocationWithContext(48.85, 2.35, 1700000000.5), "gps", places);
    places.clear();
    EXPECT_TRUE(watched.expired()); // the entries keep copies, not the places

    Json data = encodedData(log);
    EXPECT_EQ(data["subtype"], "CONTEXT");
    EXPECT_EQ(ownKeys(data), (std::vector<std::string>{"lastLocation", "location_from", "nearby_places"}));
    EXPECT_EQ(data["lastLocation"], Json::parse(R"({"lat":48.85,"lng":2.35,"timestamp":1700000000500})"));
    EXPECT_EQ(data["location_from"], "gps");
    // The beacon's UUID is written in upper case. Geofence entries put place_id and distance after
    // the coordinates and radius.
    const Json expected = Json::parse(R"([
        {"uuid": "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB", "major": 12, "minor": 7, "rssi": -61},
        {"lat": 43.6, "lng": 1.44, "radius": 120.5, "place_id": "shop-1", "distance": -1},
        {"lat": 43.6, "lng": 1.44, "radius": 120.5, "place_id": "shop-2", "distance": 35.5}])");
    ASSERT_EQ(data["nearby_places"], expected);
    // The keys of each entry are also compared as lists, to pin their order.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::vector<std::string> entryKeys, expectedKeys;
        for (const auto& [key, value] : data["nearby_places"][i].items()) entryKeys.push_back(key);
        for (const auto& [key, value] : expected[i].items()) expectedKeys.push_back(key);
        EXPECT_EQ(entryKeys, expectedKeys) << i;
    }
    // major and minor must be written as numbers, not as strings.
    EXPECT_TRUE(data["nearby_places"][0]["major"].is_number());
    EXPECT_TRUE(data["nearby_places"][0]["minor"].is_number());
}

TEST_F(ContextLogTest, AbsentValuesLeaveTheirKeysOutAndAnEmptyListIsAnEmptyArray) {
    // With all three members absent, the record has no keys of its own.
    Json bare = encodedData(vaylo::VayloLogContext(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_TRUE(ownKeys(bare).empty());

    // An empty list counts as present, so its key is written, as an empty array.
    Json empty = encodedData(vaylo::VayloLogContext(std::nullopt, std::nullopt, std::vector<orvane::PlacePtr>{}));
    EXPECT_EQ(ownKeys(empty), (std::vector<std::string>{"nearby_places"}));
    EXPECT_EQ(empty["nearby_places"], Json::array());

    // The converter maps an absent list to an absent result, and a list whose only place cannot be
    // encoded to an empty list.
    EXPECT_FALSE(vaylo::VayloLogDataContext::convertPlacesToEncodables(std::nullopt).has_value());
    EXPECT_EQ(
        vaylo::VayloLogDataContext::convertPlacesToEncodables(std::vector<orvane::PlacePtr>{testsupport::place("x")})
            ->size(),
        0u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
