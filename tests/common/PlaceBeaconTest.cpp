/*
 * Tests PlaceBeacon, the place built from a platform::Beacon. Its id joins the upper-case UUID
 * text with major and minor in decimal, and its accessors return the beacon's fields. encode
 * writes those fields as JSON in a fixed key order, or returns an error when a value cannot be
 * written.
 */
#include "OrvaneCommon/PlaceBeacon.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ORVANE_UNITY_ID {

namespace {

TEST(PlaceBeaconTest, IdIsTheCanonicalUuidMajorAndMinorInDecimal) {
    // The UUID is parsed from lower case, and the ids expected below are upper case, so getId
    // writes the canonical upper-case form.
    const auto lower = *platform::Uuid::parse("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb");
    const struct {
        std::uint16_t major, minor;
        const char* id;
    } cases[] = {
        {1, 20, "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.1.20"},
        {0, 0, "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.0.0"},
        {65535, 65535, "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.65535.65535"},
    };
    // The values 0 and 65535 span the whole uint16 range, and neither is padded nor signed in the
    // id.
    for (const auto& c : cases) {
        // The fields go in this order: UUID, major, minor, proximity, rssi, accuracy.
        const auto place = orvane::PlaceBeacon::create({lower, c.major, c.minor, platform::Proximity::far, 0, -1});
        EXPECT_EQ(place->getId(), c.id);
    }
}

TEST(PlaceBeaconTest, KeepsTheBeaconsFieldsAndTakesPartInLiveEvents) {
    const platform::Beacon beacon{*platform::Uuid::parse("11112222-3333-4444-5555-666677778888"),
                                  7,
                                  9,
                                  platform::Proximity::immediate,
                                  -42,
                                  0.25};
    const orvane::PlaceBeacon place(beacon);
    EXPECT_EQ(place.proximityUUID(), beacon.proximityUUID);
    EXPECT_EQ(place.major(), 7);
    EXPECT_EQ(place.minor(), 9);
    EXPECT_EQ(place.proximity(), platform::Proximity::immediate);
    EXPECT_EQ(place.rssi(), -42);
    EXPECT_DOUBLE_EQ(place.accuracy(), 0.25);
    EXPECT_TRUE(place.liveEventEnable());
    // Read through the Place base, getId gives the same UUID.major.minor id.
    const orvane::Place& asPlace = place;
    EXPECT_EQ(asPlace.getId(), "11112222-3333-4444-5555-666677778888.7.9");
}

TEST(PlaceBeaconTest, WritesItselfAsJsonWithNumbersAndTheProximitysName) {
    using Json = nlohmann::ordered_json;
    platform::Beacon beacon{*platform::Uuid::parse("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb"),
                            65535,
                            0,
                            platform::Proximity::immediate,
                            -58,
                            0.75};
    Json json;
    // encode returns an optional error, which is empty on success.
    ASSERT_FALSE(orvane::PlaceBeacon(beacon).encode(json).has_value());
    const Json expected = Json::parse(R"({"uuid": "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB", "major": 65535, "minor": 0,
                                          "proximity": "immediate", "rssi": -58, "accuracy": 0.75})");
    EXPECT_EQ(json, expected);
    // Key order is compared on its own: uuid, major, minor, proximity, rssi, accuracy.
    std::vector<std::string> keys, expectedKeys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    for (const auto& [key, value] : expected.items()) expectedKeys.push_back(key);
    EXPECT_EQ(keys, expectedKeys);

    // The same json object is reused, so each encode has to replace the earlier proximity name.
    const std::pair<platform::Proximity, const char*> names[] = {{platform::Proximity::unknown, "unknown"},
                                                                 {platform::Proximity::near, "near"},
                                                                 {platform::Proximity::far, "far"}};
    for (const auto& [proximity, name] : names) {
        beacon.proximity = proximity;
        ASSERT_FALSE(orvane::PlaceBeacon(beacon).encode(json).has_value());
        EXPECT_EQ(json["proximity"], name);
    }
    // JSON has no infinity, so an infinite accuracy makes encode report an error.
    beacon.accuracy = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(orvane::PlaceBeacon(beacon).encode(json).has_value());
}

} // namespace

} // namespace ORVANE_UNITY_ID
