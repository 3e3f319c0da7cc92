/*
 * Checks JSON encoding of coordinates, locations and the type-erasing AnyEncodable. A helper
 * returns either the dumped JSON or the encoder's error text. The tests cover which location
 * fields are written, timestamps in whole milliseconds, refusal of non-finite numbers, and
 * equality and hashing by the wrapped object.
 */
#include "OrvaneCommon/AnyEncodable.hpp"
#include "OrvaneCommon/CodableCoordinates.hpp"
#include "OrvaneCommon/LocationWithContext.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::AnyEncodable;
using orvane::CodableCoordinates;
using orvane::LocationWithContext;
using Json = nlohmann::ordered_json;

// ordered_json keeps keys in insertion order, so the expected strings also pin down the field
// order.
std::string encoded(const orvane::JsonEncodable& value) {
    Json json;
    const auto error = value.encode(json);
    return error ? "error: " + error->description : json.dump();
}

TEST(JsonEncodableTest, LocationsWriteWhatIsKnownWithMillisecondTimestamps) {
    // 1700000000.0129 s is 1700000000012.9 ms, written as 1700000000012: the fraction is dropped,
    // not rounded up.
    EXPECT_EQ(encoded(LocationWithContext(48.85, 2.35, 1700000000.0129)),
              R"({"lat":48.85,"lng":2.35,"timestamp":1700000000012})");

    platform::Location fix;
    fix.coordinate = {43.6, 1.44};
    fix.timestamp = 1700000001.5;
    fix.horizontalAccuracy = 12.5;
    fix.altitude = 150;
    fix.verticalAccuracy = -1; // altitude not valid
    fix.speed = 1.25;
    // A negative course is left out; accuracy and speed are written, and altitude is not because
    // the vertical accuracy is negative.
    fix.course = -1;
    EXPECT_EQ(encoded(LocationWithContext(fix)),
              R"({"lat":43.6,"lng":1.44,"timestamp":1700000001500,"accuracy":12.5,"speed":1.25})");
    EXPECT_EQ(encoded(CodableCoordinates({43.6, -1.5})), R"({"lat":43.6,"lng":-1.5})");
}

TEST(JsonEncodableTest, ANonFiniteNumberIsAnErrorNeverNull) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A NaN is reported as an error naming the field instead of being dumped as null.
    EXPECT_EQ(encoded(CodableCoordinates({nan, 1})), "error: the value of \"lat\" is not a finite number (nan)");
    EXPECT_EQ(encoded(LocationWithContext(1, 2, inf)), "error: the timestamp inf has no value in milliseconds");
    platform::Location fix;
    fix.horizontalAccuracy = inf;
    EXPECT_EQ(encoded(LocationWithContext(fix)), "error: the value of \"accuracy\" is not a finite number (inf)");
}

TEST(JsonEncodableTest, AnyEncodableForwardsAndComparesByTheWrappedObject) {
    auto coordinates = std::make_shared<CodableCoordinates>(platform::Coordinate{1, 2});
    const AnyEncodable a(coordinates);
    // The wrapped object's encoding is forwarded as is; whole doubles dump as 1.0.
    EXPECT_EQ(encoded(a), R"({"lat":1.0,"lng":2.0})");
    EXPECT_EQ(a, AnyEncodable(coordinates));
    // Equal coordinates in a different object compare unequal, since comparison is by the wrapped
    // object.
    EXPECT_NE(a, AnyEncodable(std::make_shared<CodableCoordinates>(platform::Coordinate{1, 2})));
    EXPECT_EQ(std::hash<AnyEncodable>{}(a), std::hash<AnyEncodable>{}(AnyEncodable(coordinates)));
    // Wrapping null encodes as JSON null, not as an error.
    EXPECT_EQ(encoded(AnyEncodable(nullptr)), "null");
}

} // namespace

} // namespace ORVANE_UNITY_ID
