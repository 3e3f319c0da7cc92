/*
 * Plays motion scenarios through the host app with the account written as JSON, one object per
 * line, and checks the motion-analysis records that come out. It also checks that the loader
 * refuses an out-of-range location.
 */
#include "HostTestSupport.hpp"

#include "host/HostApp.hpp"
#include "host/ScenarioLoader.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using hosttest::jsonLines;
using hosttest::ofKind;
using json = nlohmann::json;

std::vector<json> play(const std::string& text) {
    const auto loaded = host::ScenarioLoader::parse(text, "test", ".");
    EXPECT_TRUE(loaded.scenario) << loaded.error;
    // A failed load already fails the calling test through EXPECT_TRUE. The empty account it
    // returns makes the caller's checks fail too, and no app is built from a missing scenario.
    if (!loaded.scenario) return {};
    std::ostringstream out;
    host::HostApp::Options options;
    // JSON format lets jsonLines parse every line; any line that is not JSON would throw and fail
    // the test.
    options.format = host::Account::Format::json;
    host::HostApp app(*loaded.scenario, out, options);
    app.run();
    return jsonLines(out.str());
}

// Locations, a nearby place and a visit reach the motion analysis; each
// closed log and the visit show as motion-analysis records, with the
// activity samples played before as their motion states.
TEST(MotionHostTest, LocationsVisitsAndNearbyPlacesBecomeMotionRecordsInTheAccount) {
    const auto account = play(R"({
      "catalogue": {"places": []},
      "timeline": [
        {"at": 10, "type": "location", "lat": 48.85, "lng": 2.35},
        {"at": 20, "type": "motion", "activity": "walking"},
        {"at": 70, "type": "location", "lat": 48.851, "lng": 2.35},
        {"at": 80, "type": "nearbyPlace", "place": "bakery", "lat": 48.851, "lng": 2.351, "radius": 30,
         "distance": 12, "duration": 20},
        {"at": 500, "type": "location", "lat": 48.9, "lng": 2.4},
        {"at": 4000, "type": "visit", "lat": 48.9, "lng": 2.4, "duration": 3000}
      ]})");
    // Only lines of kind "analysis" count. The first record is DYNAMIC, with the walking sample as
    // its single motion state. The second is STATIC and comes from the visit: 3000 s ending at
    // 4000 s gives the span 1000.0 to 4000.0 s.
    const auto records = ofKind(account, "analysis");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("analysis_type"), "DYNAMIC");
    EXPECT_EQ(records[0].at("locations").size(), 2u);
    EXPECT_EQ(records[0].at("nearby_places").size(), 1u);
    EXPECT_EQ(records[0].at("motion_states").size(), 1u);
    EXPECT_EQ(records[0].at("motion_states")[0].at("type"), "WALKING");
    EXPECT_EQ(records[1].at("analysis_type"), "STATIC");
    EXPECT_EQ(records[1].at("locations").size(), 1u);
    EXPECT_NE(records[1].at("message").get<std::string>().find("motion analysis STATIC from 1000.0 to 4000.0 s"),
              std::string::npos);
}

TEST(MotionHostTest, AMotionEventOutsideItsRangesIsAScenarioError) {
    // A latitude of 91 is refused when the scenario loads, and the error names the member path
    // timeline[0].lat.
    const auto loaded = host::ScenarioLoader::parse(
        R"({"catalogue": {"places": []}, "timeline": [{"at": 1, "type": "location", "lat": 91, "lng": 0}]})", "bad",
        ".");
    EXPECT_FALSE(loaded.scenario);
    EXPECT_NE(loaded.error.find("timeline[0].lat"), std::string::npos) << loaded.error;
}

} // namespace

} // namespace ORVANE_UNITY_ID
