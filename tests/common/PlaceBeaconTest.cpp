#include "OrvaneCommon/PlaceBeacon.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

TEST(PlaceBeaconTest, IdIsTheCanonicalUuidMajorAndMinorInDecimal) {
    const auto lower = *platform::Uuid::parse("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb");
    const struct {
        std::uint16_t major, minor;
        const char* id;
    } cases[] = {
        {1, 20, "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.1.20"},
        {0, 0, "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.0.0"},
        {65535, 65535, "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.65535.65535"},
    };
    for (const auto& c : cases) {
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
    const orvane::Place& asPlace = place;
    EXPECT_EQ(asPlace.getId(), "11112222-3333-4444-5555-666677778888.7.9");
}

} // namespace

} // namespace ORVANE_UNITY_ID
