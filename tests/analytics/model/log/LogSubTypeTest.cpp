/*
 * Checks the log-kind enumeration against a table of expected raw values, names and opt-in lists.
 * Each row is rebuilt from its raw value and compared on every accessor and on its JSON form. Raw
 * values outside the table must be refused, and random kinds are drawn until they cover the whole
 * table.
 */
#include "VayloAnalytics/model/log/LogSubType.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::LogSubType;
using vaylo::Optin;

// One expected kind: the integer it is built from, the text toString must give, and the opt-ins
// optins must return, compared element by element and so in this order.
struct Kind {
    int raw;
    const char* name;
    std::vector<Optin> optins;
};

// The three opt-in lists the table uses; kDeviceAndUser lists deviceStatus before userData, and
// that order is part of the expectation.
const std::vector<Optin> kNone{};
const std::vector<Optin> kUserData{Optin::userData};
const std::vector<Optin> kDeviceAndUser{Optin::deviceStatus, Optin::userData};

// Rows run from 0 to 27 with no gap, so the row count equals kLogSubTypeCount and 27 is the
// largest raw value the random test can see.
const std::vector<Kind> kKinds{
    {0, "UNKNOWN", kNone},
    {1, "BEACON_ALERT", kNone},
    {2, "GEOFENCE_ZONE_ALERT", kNone},
    {3, "BEACONS_AROUND", kNone},
    {4, "BEACON_CONNEXION", kNone},
    {5, "BEACON_ENTER_REGION", kNone},
    {6, "BEACON_EXIT_REGION", kNone},
    {7, "BEACON_NOTIFICATION", kNone},
    {8, "GEOFENCE_ZONE_NOTIFICATION", kNone},
    {9, "PUSH_NOTIFICATION", kNone},
    {10, "BLE_STATUS", kDeviceAndUser},
    {11, "NFC_STATUS", kDeviceAndUser},
    {12, "MOTION_STATUS", kDeviceAndUser},
    {13, "NOTIFICATION_STATUS", kDeviceAndUser},
    {14, "ENTER_NOTIFICATION_FILTER", kNone},
    {15, "NETWORK_ERROR", kNone},
    {16, "LOAD_CONTENT", kNone},
    {17, "LOCATION_STATUS", kDeviceAndUser},
    {18, "REDIRECT", kNone},
    {19, "WIFI_STATUS", kDeviceAndUser},
    {20, "IN_APP_ACTION", kNone},
    {21, "SCAN_FAIL", kNone},
    {22, "GEOFENCE_REGION_UPDATE", kNone},
    {23, "GEOFENCE_UPDATE_LOCATION", kNone},
    {24, "CONTEXT", kUserData},
    {25, "FUSE_STATUS", kNone},
    {26, "VISIT", kDeviceAndUser},
    {27, "MOTION_ANALYSIS", kUserData},
};

TEST(LogSubTypeTest, EveryKindHasItsRawValueStringAndOptins) {
    // A kind added to the enumeration without a row fails here, before any row is checked.
    ASSERT_EQ(kKinds.size(), static_cast<std::size_t>(vaylo::kLogSubTypeCount));
    for (const auto& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Building from the raw value must succeed for every row, and rawValue must then give back
        // the same integer.
        const auto built = vaylo::logSubTypeFromRawValue(kind.raw);
        ASSERT_TRUE(built.has_value());
        EXPECT_EQ(vaylo::rawValue(*built), kind.raw);
        EXPECT_EQ(vaylo::toString(*built), kind.name);
        EXPECT_EQ(vaylo::optins(*built), kind.optins);
        // On its own a kind encodes as its raw value.
        EXPECT_EQ(nlohmann::ordered_json(*built).dump(), std::to_string(kind.raw));
    }
}

TEST(LogSubTypeTest, RawValuesOutsideTheTableGiveNoKindAndStrayValuesReadUnknown) {
    // -1 and 28 sit just outside 0..27. Both 1<<40 and INT64_MIN have all-zero low 32 bits, so
    // cutting them to 32 bits would give 0, a valid kind; they catch narrowing before the range
    // check.
    for (std::int64_t raw : {std::int64_t{-1}, std::int64_t{28}, std::int64_t{1} << 40, INT64_MIN}) {
        SCOPED_TRACE(raw);
        EXPECT_FALSE(vaylo::logSubTypeFromRawValue(raw).has_value());
    }
    // A cast can yield an enumerator with no row; toString then gives the UNKNOWN text rather than
    // failing.
    EXPECT_EQ(vaylo::toString(static_cast<LogSubType>(28)), "UNKNOWN");
    EXPECT_EQ(vaylo::toString(static_cast<LogSubType>(-3)), "UNKNOWN");
}

TEST(LogSubTypeTest, RandomKindsCoverTheWholeTable) {
    std::set<int> seen;
    // Stops as soon as every row has been seen; the 5000 bound only ends a run that never reaches
    // some kind.
    for (int i = 0; i < 5000 && seen.size() < kKinds.size(); ++i)
        seen.insert(vaylo::rawValue(vaylo::randomLogSubType()));
    // With the count matching, a smallest value of 0 and a largest of 27 show that every draw
    // stayed inside the table.
    EXPECT_EQ(seen.size(), kKinds.size());
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 27);
}

} // namespace

} // namespace ORVANE_UNITY_ID
