/*
 * Checks the records of the device status logs: location permission and service, Wi-Fi,
 * notifications, motion and Bluetooth. A table of cases builds each log, encodes it whole, and
 * checks the envelope, the subtype and the phone date. It also checks that the record's own keys
 * follow the twelve common ones in order, with values of the same JSON type as expected. A second
 * table pins the text written for each raw permission value.
 */
#include "VayloAnalytics/model/log/VayloLogBleStatus.hpp"
#include "VayloAnalytics/model/log/VayloLogLocation.hpp"
#include "VayloAnalytics/model/log/VayloLogMotionStatus.hpp"
#include "VayloAnalytics/model/log/VayloLogNotificationStatus.hpp"
#include "VayloAnalytics/model/log/VayloLogWifiStatus.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::AuthorizationStatus;
using Json = nlohmann::ordered_json;

// The twelve keys every record starts with, in the order they are written. Each case appends its
// own keys to a copy of this list.
const std::vector<std::string> kCommonKeys{"subtype",     "ua",       "application_name", "application_version",
                                           "lib_version", "date",     "phone_date",       "network_status",
                                           "phone_id",    "vaylo_id", "app_state",        "time_in_db"};

Json encoded(const vaylo::VayloLog& log) {
    Json json;
    const auto error = log.encode(json);
    EXPECT_FALSE(error.has_value()) << error->description;
    return json;
}

// Returns the key names in the order they were written, since ordered_json keeps insertion order.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> names;
    for (const auto& [key, value] : object.items()) names.push_back(key);
    return names;
}

class DeviceStatusLogTest : public ::testing::Test {
protected:
    platform::sim::World world;
};

TEST_F(DeviceStatusLogTest, EachRecordWritesItsKindThenItsOwnKeysAfterTheCommonOnes) {
    // A location log built from a bool writes a null permission and that service flag. Built from
    // a permission, it writes false for the service flag. The accuracy text appears only for raw
    // accuracy 0 (full) or 1 (reduced); any other value, such as 2, leaves that key out. An empty
    // Bluetooth state is written as an empty string.
    const struct {
        const char* name;
        std::function<std::shared_ptr<vaylo::VayloLog>()> make;
        const char* subtype;
        Json own; // the record's own keys, in order
    } cases[] = {
        {"services on",
         [] { return std::make_shared<vaylo::VayloLogLocation>(true); },
         "LOCATION_STATUS",
         {{"locationStatus", nullptr}, {"isServiceEnabled", true}}},
        {"services off",
         [] { return std::make_shared<vaylo::VayloLogLocation>(false); },
         "LOCATION_STATUS",
         {{"locationStatus", nullptr}, {"isServiceEnabled", false}}},
        {"permission",
         [] { return std::make_shared<vaylo::VayloLogLocation>(AuthorizationStatus::denied); },
         "LOCATION_STATUS",
         {{"locationStatus", "denied"}, {"isServiceEnabled", false}}},
        {"permission, reduced accuracy",
         [] { return std::make_shared<vaylo::VayloLogLocation>(AuthorizationStatus::authorizedWhenInUse, 1); },
         "LOCATION_STATUS",
         {{"locationStatus", "authorizedWhenInUse"},
          {"accuracyStatus", "reducedAccuracy"},
          {"isServiceEnabled", false}}},
        {"permission, full accuracy",
         [] { return std::make_shared<vaylo::VayloLogLocation>(AuthorizationStatus::authorizedAlways, 0); },
         "LOCATION_STATUS",
         {{"locationStatus", "authorizedAlways"}, {"accuracyStatus", "fullAccuracy"}, {"isServiceEnabled", false}}},
        {"permission, accuracy out of range",
         [] { return std::make_shared<vaylo::VayloLogLocation>(AuthorizationStatus::notDetermined, 2); },
         "LOCATION_STATUS",
         {{"locationStatus", "notDetermined"}, {"isServiceEnabled", false}}},
        {"Wi-Fi on",
         [] { return std::make_shared<vaylo::VayloLogWifiStatus>(true); },
         "WIFI_STATUS",
         {{"wifiStatus", true}}},
        {"Wi-Fi off",
         [] { return std::make_shared<vaylo::VayloLogWifiStatus>(false); },
         "WIFI_STATUS",
         {{"wifiStatus", false}}},
        {"notifications",
         [] { return std::make_shared<vaylo::VayloLogNotificationStatus>("authorized"); },
         "NOTIFICATION_STATUS",
         {{"notificationStatus", "authorized"}}},
        {"motion",
         [] { return std::make_shared<vaylo::VayloLogMotionStatus>("restricted"); },
         "MOTION_STATUS",
         {{"motionStatus", "restricted"}}},
        {"Bluetooth resetting",
         [] { return std::make_shared<vaylo::VayloLogBleStatus>(""); },
         "BLE_STATUS",
         {{"bluetoothState", ""}}},
        {"Bluetooth on",
         [] { return std::make_shared<vaylo::VayloLogBleStatus>("enabled"); },
         "BLE_STATUS",
         {{"bluetoothState", "enabled"}}},
    };
    // phone_date is the simulated clock, in seconds, times 1000 and truncated to whole
    // milliseconds.
    const auto phoneDate = static_cast<std::int64_t>(world.now() * 1000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = encoded(*c.make());
        // Every record carries the envelope with t set to "app_mobile" and d set to 0.
        EXPECT_EQ(json["t"], "app_mobile");
        EXPECT_EQ(json["d"], 0);
        Json data = json["data"];
        EXPECT_EQ(data["subtype"], c.subtype);
        EXPECT_EQ(data["phone_date"], phoneDate); // the wall clock
        auto expectedKeys = kCommonKeys;
        for (const auto& [key, value] : c.own.items()) {
            expectedKeys.push_back(key);
            EXPECT_EQ(data[key], value) << key;
            // Booleans stay booleans: never 0/1 nor "true".
            EXPECT_EQ(data[key].type(), value.type()) << key;
        }
        // Comparing the full key list catches any missing, extra or reordered key.
        EXPECT_EQ(keys(data), expectedKeys);
    }
}

// Raw values 0 to 4 map to the platform's case names; anything else, such as 5 or -1, writes null.
TEST_F(DeviceStatusLogTest, ThePermissionTextsFollowThePlatformsCasesAndAnUnknownRawValueWritesNull) {
    const struct {
        int raw;
        Json text;
    } cases[] = {{0, "notDetermined"},       {1, "restricted"}, {2, "denied"}, {3, "authorizedAlways"},
                 {4, "authorizedWhenInUse"}, {5, nullptr},      {-1, nullptr}};
    for (const auto& c : cases) {
        // The cast lets the test pass raw values outside the enum's named cases.
        const vaylo::VayloLogLocation log(static_cast<AuthorizationStatus>(c.raw));
        EXPECT_EQ(encoded(log)["data"]["locationStatus"], c.text) << c.raw;
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
