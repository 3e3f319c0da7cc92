/*
 * Tests the motion-analysis model types: locations, the open log, app states, motion states,
 * motion context analyses and nearby places. For each type it checks the order of the encoded
 * keys, that the encoded text decodes back to the same text, and what decoding refuses. Locations
 * also get a coordinate rule. Longitudes are wrapped onto the circle, latitudes are kept as given
 * but refused beyond a pole, and non-finite accuracy, speed and bearing values become -1. Three
 * helpers are shared: `location` builds a location with fixed extra values, `encoded` turns an
 * encode error into "error: ..." text, and `locationWith` patches one key of a reference location
 * text.
 */
#include "VayloAnalytics/model/motionanalysis/AppState.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionContextAnalysis.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLocation.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLog.hpp"
#include "VayloAnalytics/model/motionanalysis/MotionState.hpp"
#include "VayloAnalytics/model/motionanalysis/NearbyPlace.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using nlohmann::ordered_json;
using vaylo::AppState;
using vaylo::MotionAnalysisAppState;
using vaylo::MotionAnalysisLocation;
using vaylo::MotionAnalysisLog;
using vaylo::MotionAnalysisLogState;
using vaylo::MotionState;
using vaylo::NearbyPlace;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::shared_ptr<MotionAnalysisLocation> location(double lat, double lng, double alt = 0.0) {
    // The six trailing values go in initialiser order: vertical accuracy, horizontal accuracy,
    // speed, speed accuracy, bearing, bearing accuracy. The timestamp is always 1000.
    return std::make_shared<MotionAnalysisLocation>("gps", 1000, lat, lng, alt, 3, 4, 5, 6, 7, 8);
}

// The JSON text a value encodes to, or "error: ..." when encoding fails.
template <typename Record>
std::string encoded(const Record& record) {
    ordered_json json;
    // encode returns an error value only on failure, and its description becomes the result.
    if (auto failed = record.encode(json)) return "error: " + failed->description;
    return json.dump();
}

// Built from the positional values 3 to 8, this holds speed 5, speed accuracy 6, bearing 7 and
// bearing accuracy 8. Keys are written in field order, so bearing comes before speedAccuracy.
const char* const kLocationText = R"({"timestamp":1500,"provider":"gps","lat":48.85,"lng":2.35,"alt":35.0,)"
                                  R"("verticalAccuracy":3.0,"horizontalAccuracy":4.0,"speed":5.0,"bearing":7.0,)"
                                  R"("speedAccuracy":6.0,"bearingAccuracy":8.0})";

// kLocationText with `key` set to the JSON `value` (or removed when null).
ordered_json locationWith(const std::string& key, const char* value) {
    // A null `value` removes the key, while the text "null" stores a JSON null. Tests use this to
    // tell a missing key from a null one.
    auto json = ordered_json::parse(kLocationText);
    if (value) {
        json[key] = ordered_json::parse(value);
    } else {
        json.erase(key);
    }
    return json;
}

TEST(MotionAnalysisLocationTest, LongitudesWrapOntoTheCircleAndLatitudesAreNeverChanged) {
    struct Case {
        double value;
        double range;
        double expected;
    };
    // Worked wraps: 190 becomes 190 - 360 = -170. Both 540 and -540 land on -180, not 180, so the
    // bound 180 is kept only when it is given directly. 1e6 + 0.5 leaves 280.5 after removing 2777
    // whole turns, and wraps to -79.5. With range 90 every value comes back unchanged.
    const Case cases[] = {
        // Longitudes: [-180, 180] unchanged, the rest wrapped with period 360.
        {180, 180, 180},
        {-180, 180, -180},
        {181, 180, -179},
        {190, 180, -170},
        {-190, 180, 170},
        {360, 180, 0},
        {540, 180, -180},
        {270, 180, -90},
        {-270, 180, 90},
        {-540, 180, -180},
        {1e6 + 0.5, 180, -79.5},
        // Latitudes do not wrap: the analysis refuses those outside [-90, 90].
        {90, 90, 90},
        {-90, 90, -90},
        {91, 90, 91},
        {100, 90, 100},
        {-100, 90, -100},
        {135, 90, 135},
        {200, 90, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " in range " + std::to_string(c.range));
        EXPECT_EQ(MotionAnalysisLocation::checkRange(c.value, c.range), c.expected);
    }
    // NaN passes through as NaN, and infinity comes back unchanged rather than wrapped. Non-finite
    // values are left for the refusal check.
    EXPECT_TRUE(std::isnan(MotionAnalysisLocation::checkRange(kNaN, 180)));
    EXPECT_EQ(MotionAnalysisLocation::checkRange(kInf, 180), kInf);
}

TEST(MotionAnalysisLocationTest, TheInitialiserWrapsTheLongitudeAndMarksUnavailableValues) {
    // Latitude 100 is kept as given and longitude 190 wraps to -170. Each non-finite trailing
    // value, NaN or either infinity, becomes -1.
    const MotionAnalysisLocation built("visit", 7, 100, 190, 12, kNaN, kInf, -kInf, kNaN, kNaN, kInf);
    EXPECT_EQ(built.getLat(), 100);
    EXPECT_EQ(built.getLng(), -170);
    EXPECT_EQ(built.getAlt(), 12);
    for (double value : {built.getVerticalAccuracy(), built.getHorizontalAccuracy(), built.getSpeed(),
                         built.getSpeedAccuracy(), built.getBearing(), built.getBearingAccuracy()}) {
        EXPECT_EQ(value, -1.0);
    }
    // Speed and bearing come in the initialiser's order, not the fields'.
    const MotionAnalysisLocation ordered("gps", 7, 1, 2, 3, 10, 11, 12, 13, 14, 15);
    // Distinct values 10 to 15 show each getter returns the value from its own initialiser
    // position.
    EXPECT_EQ(std::make_tuple(ordered.getVerticalAccuracy(), ordered.getHorizontalAccuracy(), ordered.getSpeed(),
                              ordered.getSpeedAccuracy(), ordered.getBearing(), ordered.getBearingAccuracy()),
              std::make_tuple(10.0, 11.0, 12.0, 13.0, 14.0, 15.0));
}

TEST(MotionAnalysisLocationTest, TheAnalysisRefusesALatitudeBeyondAPoleOrANonFiniteCoordinate) {
    // refusal returns a message only when the location is refused. The poles and ±180 are
    // accepted, and so is a longitude that is valid after wrapping.
    EXPECT_FALSE(location(90, 180)->refusal());
    EXPECT_FALSE(location(-90, -180)->refusal());
    EXPECT_FALSE(location(10, 190)->refusal()); // wrapped to -170
    // The message prints the latitude with one decimal and states the accepted range.
    EXPECT_EQ(location(100, 0)->refusal(), "the latitude 100.0 lies outside [-90, 90]");
    EXPECT_TRUE(location(-90.5, 0)->refusal());
    EXPECT_TRUE(location(kNaN, 0)->refusal());
    EXPECT_TRUE(location(0, kInf)->refusal());
    // Non-finite latitude, longitude or altitude is refused. Infinity survives wrapping and is
    // refused too.
    EXPECT_TRUE(location(0, 0, kNaN)->refusal());
}

TEST(MotionAnalysisLocationTest, EncodesItsKeysInFieldOrderAndDecodesThemBack) {
    const MotionAnalysisLocation built("gps", 1500, 48.85, 2.35, 35, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(encoded(built), kLocationText);
    const auto decoded = MotionAnalysisLocation::decode(ordered_json::parse(kLocationText));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(encoded(*decoded), kLocationText);
    // The latitude is not replaced by -1 like the trailing values, so a NaN latitude reaches
    // encoding and fails there.
    EXPECT_EQ(encoded(*location(kNaN, 0)), R"(error: the value of "lat" is not a finite number (nan))");
}

TEST(MotionAnalysisLocationTest, TheTimestampDecodesAsADoubleTruncatedTowardsZero) {
    struct Case {
        const char* json;
        std::optional<std::int64_t> expected;
    };
    // Fractions are truncated toward zero. An integer text is taken exactly, beyond the 2^53 limit
    // of a double, down to the smallest 64-bit value. 1e300 and 2^63 fall outside the 64-bit range
    // and are refused, as are a string and a null.
    const Case cases[] = {
        {"1500.9", 1500},
        {"-1500.9", -1500},
        {"1.5e3", 1500},
        {"9007199254740993", 9007199254740993}, // an integer is taken exactly
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"1e300", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"\"1500\"", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::string error;
        // On refusal, decode returns null and writes a message naming "timestamp" through the
        // optional error pointer.
        const auto decoded = MotionAnalysisLocation::decode(locationWith("timestamp", c.json), &error);
        if (c.expected) {
            ASSERT_NE(decoded, nullptr) << error;
            EXPECT_EQ(decoded->getTimestamp(), *c.expected);
        } else {
            EXPECT_EQ(decoded, nullptr);
            EXPECT_NE(error.find("timestamp"), std::string::npos) << error;
        }
    }
}

TEST(MotionAnalysisLocationTest, DecodingAppliesTheRangeRuleAndRefusesWhatTheAnalysisRefuses) {
    // Decoding applies the same wrap as the initialiser.
    const auto wrapped = MotionAnalysisLocation::decode(locationWith("lng", "190"));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->getLng(), -170);
    std::string error;
    EXPECT_EQ(MotionAnalysisLocation::decode(locationWith("lat", "100"), &error), nullptr);
    // Decoding refuses a latitude of 100 with the same message refusal() gives.
    EXPECT_EQ(error, "the latitude 100.0 lies outside [-90, 90]");
    // A JSON value built in code may hold a non-finite number.
    auto infinite = locationWith("alt", "0");
    // JSON text cannot carry infinity or NaN, so these values are assigned in code.
    infinite["alt"] = kInf;
    EXPECT_EQ(MotionAnalysisLocation::decode(infinite), nullptr);
    auto notANumber = locationWith("timestamp", "0");
    notANumber["timestamp"] = kNaN;
    EXPECT_EQ(MotionAnalysisLocation::decode(notANumber), nullptr);
    // A whole number is a double too.
    EXPECT_NE(MotionAnalysisLocation::decode(locationWith("speed", "5")), nullptr);
    // For every other key, a missing key, a null, and a value of the wrong type are each refused.
    // The provider must be a string, and the numbers must not be strings.
    for (const char* key : {"provider", "lat", "lng", "alt", "verticalAccuracy", "horizontalAccuracy", "speed",
                            "bearing", "speedAccuracy", "bearingAccuracy"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(MotionAnalysisLocation::decode(locationWith(key, nullptr)), nullptr);
        EXPECT_EQ(MotionAnalysisLocation::decode(locationWith(key, "null")), nullptr);
        EXPECT_EQ(MotionAnalysisLocation::decode(locationWith(key, key == std::string("provider") ? "1" : "\"1\"")),
                  nullptr);
    }
    // A value that is not an object is refused.
    EXPECT_EQ(MotionAnalysisLocation::decode(ordered_json::array()), nullptr);
}

TEST(MotionAnalysisLocationTest, TheCentreIsThePlainMeanOfTheLocations) {
    // An empty list gives zeros. The mean of (10, 0, 0) and (20, 2, 100) is (15, 1, 50).
    EXPECT_EQ(MotionAnalysisLocation::getCenterForLocations({}), std::make_tuple(0.0, 0.0, 0.0));
    EXPECT_EQ(MotionAnalysisLocation::getCenterForLocations({location(10, 0, 0), location(20, 2, 100)}),
              std::make_tuple(15.0, 1.0, 50.0));
    // Across the antimeridian the mean is the plain one.
    EXPECT_EQ(std::get<1>(MotionAnalysisLocation::getCenterForLocations({location(0, 179), location(0, -179)})), 0.0);
}

TEST(MotionAnalysisLogTest, EncodesDecodesAndNamesItsState) {
    // The mean latitude 97 is written and read back unchanged, so the log's mean values pass no
    // range check here.
    const MotionAnalysisLog log(1000, 2000, 48.5, 2.25, 30, 97, 4.5, 60, 2, MotionAnalysisLogState::staticState);
    EXPECT_EQ(log.getLastStateValue(), "static");
    const std::string text = R"({"startTs":1000,"endTs":2000,"lastLat":48.5,"lastLng":2.25,"lastAlt":30.0,)"
                             R"("meanLat":97.0,"meanLng":4.5,"meanAlt":60.0,"locationsCount":2,"lastState":"static"})";
    EXPECT_EQ(encoded(log), text);
    const auto decoded = MotionAnalysisLog::decode(ordered_json::parse(text));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(encoded(*decoded), text);
    // State names must match exactly. A capitalised name, an empty string and a number are all
    // refused.
    for (const char* state : {"\"Static\"", "\"\"", "1"}) {
        auto json = ordered_json::parse(text);
        json["lastState"] = ordered_json::parse(state);
        EXPECT_EQ(MotionAnalysisLog::decode(json), nullptr) << state;
    }
    auto fractional = ordered_json::parse(text);
    // The text 2.0 is a floating-point JSON value, and locationsCount needs an integer, so
    // decoding fails. Location numbers, by contrast, accept a whole number.
    fractional["locationsCount"] = 2.0;
    EXPECT_EQ(MotionAnalysisLog::decode(fractional), nullptr);
}

TEST(AppStateTest, EncodesItsThreeKeysInOrderAndDecodesOnlyExactStates) {
    const AppState open(MotionAnalysisAppState::foreground, 1000, -1);
    // An open end of -1 is written as is.
    EXPECT_EQ(encoded(open), R"({"startTs":1000,"endTs":-1,"state":"foreground"})");
    EXPECT_EQ(open.getStateValue(), "foreground");
    const auto decoded = AppState::decode(ordered_json::parse(R"({"startTs":5,"endTs":9,"state":"background"})"));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->getState(), MotionAnalysisAppState::background);
    EXPECT_EQ(decoded->getStartTs(), 5);
    EXPECT_EQ(decoded->getEndTs(), 9);
    // Refused: a capitalised state, a missing endTs, a startTs written as 5.0 (not an integer),
    // and a null endTs.
    for (const char* text :
         {R"({"startTs":5,"endTs":9,"state":"Foreground"})", R"({"startTs":5,"state":"unknown"})",
          R"({"startTs":5.0,"endTs":9,"state":"unknown"})", R"({"startTs":5,"endTs":null,"state":"unknown"})"}) {
        EXPECT_EQ(AppState::decode(ordered_json::parse(text)), nullptr) << text;
    }
}

TEST(MotionStateTest, EncodesInFieldOrderAndNeedsEveryKey) {
    const MotionState state(orvane::MotionType::WALKING, 95, 10, 20);
    const std::string text = R"({"startTs":10,"endTs":20,"type":"WALKING","proba":95.0})";
    EXPECT_EQ(encoded(state), text);
    const auto decoded = MotionState::decode(ordered_json::parse(text));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->getType(), orvane::MotionType::WALKING);
    // Decoding fails when proba is missing and when the type is in lower case.
    EXPECT_EQ(MotionState::decode(ordered_json::parse(R"({"startTs":10,"endTs":20,"type":"WALKING"})")), nullptr);
    EXPECT_EQ(MotionState::decode(ordered_json::parse(R"({"startTs":10,"endTs":20,"type":"walking","proba":1})")),
              nullptr);
    // A NaN probability cannot be encoded, and the error names the key.
    EXPECT_EQ(encoded(MotionState(orvane::MotionType::STILL, kNaN, 0, 0)),
              R"(error: the value of "proba" is not a finite number (nan))");
}

// A state or kind that is none of the known texts is quoted cut in the
// refusal, flat and short however long the record made it.
TEST(MotionRecordTextsTest, AnUnknownStateOrKindIsQuotedCut) {
    const std::string longText(100000, 'z');
    // A 100000-character text is shown as its opening quote plus 79 characters, followed by "...".
    // The quote is not closed.
    const std::string shown = "\"" + std::string(79, 'z') + "...";
    struct Case {
        const char* name;
        std::string text; // "@" stands for the state or kind
        std::function<bool(const ordered_json&, std::string*)> decodes;
        std::string error;
    };
    const std::vector<Case> cases{
        {"app state", R"({"startTs":5,"endTs":9,"state":"@"})",
         [](const ordered_json& j, std::string* e) { return AppState::decode(j, e) != nullptr; },
         "\"state\" " + shown + " is not an application state"},
        {"motion state", R"({"startTs":10,"endTs":20,"type":"@","proba":1})",
         [](const ordered_json& j, std::string* e) { return MotionState::decode(j, e) != nullptr; },
         "\"type\" " + shown + " is not a motion type"},
        {"motion context", R"({"type":"@","proba":95.0,"startTs":10,"endTs":20})",
         [](const ordered_json& j, std::string* e) { return vaylo::MotionContextAnalysis::decode(j, e) != nullptr; },
         "\"type\" " + shown + " is not a motion type"},
        {"open log",
         R"({"startTs":1000,"endTs":2000,"lastLat":48.5,"lastLng":2.25,"lastAlt":30.0,)"
         R"("meanLat":97.0,"meanLng":4.5,"meanAlt":60.0,"locationsCount":2,"lastState":"@"})",
         [](const ordered_json& j, std::string* e) { return MotionAnalysisLog::decode(j, e) != nullptr; },
         "\"lastState\" " + shown + " is not a state"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // The single "@" is replaced by the long text, so only the state or kind differs between
        // cases.
        text.replace(text.find('@'), 1, longText);
        std::string error;
        EXPECT_FALSE(c.decodes(ordered_json::parse(text), &error));
        // Each type's message names its own key and the kind of value it expected.
        EXPECT_EQ(error, c.error);
    }
}

TEST(NearbyPlaceTest, EncodesInFieldOrderAndRefusesNonFiniteNumbers) {
    // The arguments are start, end, latitude, longitude, radius, distance and place id, in the
    // order they are encoded.
    const NearbyPlace place(1, 2, 48.5, 2.5, 50, 120.25, "place-1");
    const std::string text =
        R"({"startTs":1,"endTs":2,"lat":48.5,"lng":2.5,"radius":50.0,"distance":120.25,"placeId":"place-1"})";
    EXPECT_EQ(encoded(place), text);
    const auto decoded = NearbyPlace::decode(ordered_json::parse(text));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(encoded(*decoded), text);
    EXPECT_FALSE(place.refusal());
    // The refusal message names the field and prints its value.
    EXPECT_EQ(NearbyPlace(1, 2, 0, 0, kNaN, 0, "p").refusal(), "its radius nan is not finite");
    EXPECT_TRUE(NearbyPlace(1, 2, 0, 0, 0, kInf, "p").refusal());
    auto infinite = ordered_json::parse(text);
    infinite["distance"] = kInf;
    EXPECT_EQ(NearbyPlace::decode(infinite), nullptr);
    // This text omits placeId, so decoding fails.
    EXPECT_EQ(
        NearbyPlace::decode(ordered_json::parse(R"({"startTs":1,"endTs":2,"lat":1,"lng":2,"radius":5,"distance":1})")),
        nullptr);
}

} // namespace

} // namespace ORVANE_UNITY_ID
