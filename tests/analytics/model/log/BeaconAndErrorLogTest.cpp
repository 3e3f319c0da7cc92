/*
 * Checks the JSON records written by three logs: a network error, the beacons around, and a failed
 * scan. encodedData encodes a log and returns only its "data" member. ownKeys then drops the
 * twelve common keys, so that the record's own keys can be compared in order. The fixture holds a
 * simulated world for each test and two place beacons, whose own encodings serve as the expected
 * forms. HostPlace is a place whose JSON form the test can change or make fail after a log is
 * built.
 */
#include "OrvaneCommon/PlaceBeacon.hpp"
#include "VayloAnalytics/model/log/VayloLogBeacon.hpp"
#include "VayloAnalytics/model/log/VayloLogDataBeacon.hpp"
#include "VayloAnalytics/model/log/VayloLogNetworkError.hpp"
#include "VayloAnalytics/model/log/VayloLogScanFail.hpp"
#include "VayloConnection/VayloPlaceLocation.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"
#include "support/TestBeacons.hpp"
#include "support/TestPlace.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using Json = nlohmann::ordered_json;

// An encoding error is reported as a test failure, but whatever "data" member was written is still
// returned. The streamed description is only evaluated when the check fails, that is, when error
// holds a value.
Json encodedData(const vaylo::VayloLog& log) {
    Json json;
    const auto error = log.encode(json);
    EXPECT_FALSE(error.has_value()) << error->description;
    return json["data"];
}

Json encoded(const orvane::JsonEncodable& value) {
    Json json;
    EXPECT_FALSE(value.encode(json).has_value());
    return json;
}

// The keys that follow the twelve common ones.
std::vector<std::string> ownKeys(const Json& data) {
    std::vector<std::string> names;
    for (const auto& [key, value] : data.items()) names.push_back(key);
    // names.at(11) throws if fewer than twelve keys were written. Finding time_in_db at that
    // position marks where the common keys end.
    EXPECT_EQ(names.at(11), "time_in_db");
    return {names.begin() + 12, names.end()};
}

// A host's place with a JSON form of its own, which the host may change.
class HostPlace final : public orvane::Place, public orvane::JsonEncodable {
public:
    explicit HostPlace(std::string name) : name(std::move(name)) {}
    // With an empty name the id is just "host-", which is what the capture test expects the
    // warning to name.
    std::string getId() const override { return "host-" + name; }
    bool liveEventEnable() const override { return false; }
    std::optional<orvane::JsonEncodingError> encode(Json& json) const override {
        // An empty name makes encoding fail; the capture test relies on this to get a place left
        // out with a warning.
        if (name.empty()) return orvane::JsonEncodingError{"no name"};
        json = {{"name", name}};
        return std::nullopt;
    }
    std::string name;
};

class BeaconAndErrorLogTest : public ::testing::Test {
protected:
    platform::sim::World world;
    std::shared_ptr<orvane::PlaceBeacon> a = testsupport::placeBeacon("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb", 1, 2);
    std::shared_ptr<orvane::PlaceBeacon> b = testsupport::placeBeacon("11112222-3333-4444-5555-666677778888", 3, 4);
};

// Only places that encode themselves appear under places. The geofence, the plain test place and
// the null pointer are dropped, and the two beacons keep the order they were given in.
TEST_F(BeaconAndErrorLogTest, ANetworkErrorWritesItsKeysInOrderAndOnlyThePlacesWithAJsonForm) {
    const auto geofence = vaylo::VayloPlaceLocation::create("shop-1", platform::Location{}, 50); // no JSON form
    const vaylo::VayloLogNetworkError log("provider", 503, "Service Unavailable",
                                          {a, geofence, testsupport::place("other"), nullptr, b}, "retry later", 1.25);
    Json data = encodedData(log);
    EXPECT_EQ(data["subtype"], "NETWORK_ERROR");
    EXPECT_EQ(ownKeys(data),
              (std::vector<std::string>{"source", "errorHttpCode", "errorDesc", "errorInfo", "requestTime", "places"}));
    EXPECT_EQ(data["source"], "provider");
    EXPECT_EQ(data["errorHttpCode"], 503);
    EXPECT_EQ(data["errorDesc"], "Service Unavailable");
    EXPECT_EQ(data["errorInfo"], "retry later");
    EXPECT_EQ(data["requestTime"], 1.25);
    EXPECT_EQ(data["places"], Json::array({encoded(*a), encoded(*b)}));

    // With no places the key is still written, as an empty array, and a negative HTTP code is
    // written as given.
    Json none = encodedData(vaylo::VayloLogNetworkError("", -1, "", {}, "", 0));
    EXPECT_EQ(none["places"], Json::array());
    EXPECT_EQ(none["errorHttpCode"], -1);
}

// Each place's JSON is taken when the log is built. Renaming the objects afterwards changes
// nothing, and a place that failed to encode at build time stays out even after it is mended.
TEST_F(BeaconAndErrorLogTest, ANetworkErrorTakesThePlacesAsTheyAreWhenItIsBuilt) {
    const auto shop = std::make_shared<HostPlace>("shop");
    const auto broken = std::make_shared<HostPlace>("");
    testsupport::ScopedLogCapture logs;
    const vaylo::VayloLogNetworkError log("provider", 500, "", {shop, broken}, "", 0.5);
    shop->name = "changed later"; // the host goes on with its objects
    broken->name = "mended later";

    EXPECT_EQ(encodedData(log)["places"], Json::parse(R"([{"name": "shop"}])"));
    // The warning names the id the place had at build time and the encoding error text, and it is
    // written exactly once.
    const auto lines = logs->matching("the place host- is left out: no name");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::warning);
    EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/model/log/VayloLogDataNetworkError");
}

// Beacons are written in the order they were passed, b before a, each in its own encoding.
TEST_F(BeaconAndErrorLogTest, BeaconsAroundAreWrittenInOrderAsEachBeaconWritesItself) {
    const vaylo::VayloLogBeacon log({b, a});
    Json data = encodedData(log);
    EXPECT_EQ(data["subtype"], "BEACONS_AROUND");
    EXPECT_EQ(ownKeys(data), (std::vector<std::string>{"beaconsAround"}));
    EXPECT_EQ(data["beaconsAround"], Json::array({encoded(*b), encoded(*a)}));

    vaylo::VayloLogDataBeacon payload(std::vector<std::shared_ptr<const orvane::PlaceBeacon>>{});
    EXPECT_EQ(encoded(payload)["beaconsAround"], Json::array());
    // Resetting the optional member still writes the key, now as null, whereas an empty list
    // writes an empty array.
    payload.beaconsAround.reset();
    Json cleared = encoded(payload);
    ASSERT_TRUE(cleared.contains("beaconsAround"));
    EXPECT_TRUE(cleared["beaconsAround"].is_null());
}

// The short URL is written exactly as given, including the empty string.
TEST_F(BeaconAndErrorLogTest, AScanFailWritesTheShortUrlUnchanged) {
    for (const char* url : {"", "https://s.example/Ab9"}) {
        Json data = encodedData(vaylo::VayloLogScanFail(url));
        EXPECT_EQ(data["subtype"], "SCAN_FAIL");
        EXPECT_EQ(ownKeys(data), (std::vector<std::string>{"short_url"}));
        EXPECT_EQ(data["short_url"], url);
    }
}

// NaN has no JSON form. A NaN request time, or a beacon with NaN accuracy, makes encode return an
// error value to the caller.
TEST_F(BeaconAndErrorLogTest, AnEncodingFailureOfAFieldReachesTheCaller) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Json json;
    EXPECT_TRUE(vaylo::VayloLogNetworkError("", 0, "", {}, "", nan).encode(json).has_value());
    platform::Beacon unmeasured = testsupport::beacon("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb", 1, 2);
    unmeasured.accuracy = nan;
    EXPECT_TRUE(vaylo::VayloLogBeacon({orvane::PlaceBeacon::create(unmeasured)}).encode(json).has_value());
}

} // namespace

} // namespace ORVANE_UNITY_ID
