/*
 * Tests the envelope and the common data every log carries. It checks the keys and order of a
 * fresh record, how phone_date comes from the device clock, and what enrichment adds from the
 * configuration, the server time and the simulated device. It also covers when identifiers and
 * airplane status are written, the network status codes, how time_in_db is encoded, and the raw
 * log type values. The fixture fills a configuration and starts airplane-mode monitoring. It owns
 * a manual clock for phone_date and a server clock that moves one second at each reading, so the
 * two server readings during enrichment can be told apart.
 */
#include "OrvaneCommon/DeviceUtils.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "VayloConnection/AnalyticsInfo.hpp"
#include "VayloConnection/ServerTimeProvider.hpp"
#include "platform/sim/World.hpp"
#include "support/ManualTime.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::LogSubType;
using vaylo::LogType;
using vaylo::VayloLog;
using vaylo::VayloLogData;
using Json = nlohmann::ordered_json;

// A clock that moves one second forward at each reading.
class TickingTime final : public orvane::TimeProvider {
public:
    // getTime is const, so the field is mutable. The first reading returns 1700000001, and each
    // later one returns one more.
    double getTime() const override { return time += 1; }
    mutable double time = 1700000000.0;
};

std::string encoded(const orvane::JsonEncodable& value) {
    Json json;
    const auto error = value.encode(json);
    return error ? "error: " + error->description : json.dump();
}

class VayloLogTest : public ::testing::Test {
protected:
    // Every field of the configuration that enrichment copies is given a distinct value, so each
    // can be checked by name.
    VayloLogTest() {
        configuration.applicationName = "Shop";
        configuration.applicationVersion = "2.1";
        configuration.libraryVersion = "0.1.0";
        configuration.userAgent = "Shop/2.1";
        // Monitoring starts in the constructor, before any test enriches a record.
        orvane::DeviceUtils::startAirplaneModeMonitoring();
    }

    // Each record's data reads its phone date from the manual `clock`. The subtype defaults to
    // redirect.
    std::shared_ptr<VayloLog> record(LogSubType kind = LogSubType::redirect) {
        return std::make_shared<VayloLog>(LogType::appMobile, std::make_shared<VayloLogData>(kind, clock));
    }
    // Builds a record and enriches it with "fg" and the given identifier settings. It then returns
    // the whole encoded envelope, expecting no encoding error.
    Json enriched(bool enableId, const std::optional<std::string>& vayloId) {
        auto log = record();
        log->enrich(vaylo::AnalyticsInfo(configuration), server, enableId, true, "fg", vayloId);
        Json json;
        EXPECT_FALSE(log->encode(json).has_value());
        return json;
    }

    platform::sim::World world;
    testsupport::ManualTime clock;
    std::shared_ptr<TickingTime> serverClock = std::make_shared<TickingTime>();
    // The server provider reads the ticking clock, so each reading during enrichment is one second
    // later than the one before.
    vaylo::ServerTimeProvider server{serverClock, world.keyValueStores().standard()};
    vaylo::VayloConfiguration configuration;
};

TEST_F(VayloLogTest, AFreshRecordWritesTheCommonKeysInOrderWithNullsAndTheIntegerMinusOne) {
    clock.time = 0.0129; // the fraction of a millisecond is dropped
    // Before enrichment, d and date are 0, the optional fields are null, and time_in_db is the
    // integer -1. The keys appear in this fixed order.
    EXPECT_EQ(encoded(*record()),
              R"({"t":"app_mobile","d":0,"data":{"subtype":"REDIRECT","ua":null,"application_name":null,)"
              R"("application_version":null,"lib_version":null,"date":0,"phone_date":12,"network_status":null,)"
              R"("phone_id":null,"vaylo_id":null,"app_state":null,"time_in_db":-1}})");
    // Only the first 21 characters are compared. That is exactly the opening brace plus the
    // "UNKNOWN" subtype pair and its comma.
    EXPECT_EQ(encoded(VayloLogData(LogSubType::unknown, clock)).substr(0, 21), R"({"subtype":"UNKNOWN",)");
}

TEST_F(VayloLogTest, AClockReadingWithoutMillisecondsGivesPhoneDateZeroAndAnErrorLine) {
    testsupport::ScopedLogCapture logs;
    // None of these readings converts to a whole number of milliseconds. 1e300 seconds lies far
    // beyond the 64-bit integer range.
    for (const double reading : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 1e300}) {
        clock.time = reading;
        EXPECT_EQ(VayloLogData(LogSubType::visit, clock).phone_date, 0) << reading;
    }
    // Each bad reading logs one error line, so four readings give four lines. Each line is
    // attributed to the log data source.
    const auto lines = logs->matching("has no value in milliseconds; phone_date is 0");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
    EXPECT_EQ(lines[0].file, "analytics/VayloAnalytics/model/log/VayloLogData");
    clock.time = -0.0019; // truncated toward zero
    EXPECT_EQ(VayloLogData(LogSubType::visit, clock).phone_date, -1);
}

TEST_F(VayloLogTest, EnrichmentFillsTheFieldsAndReadsTheServerTimeTwice) {
    // A battery level of 0.42 while charging is written as the level 42 and the charging code 2.
    world.device().setBattery(0.42, platform::BatteryState::charging);
    const Json json = enriched(true, "vaylo-7");
    const Json& data = json["data"];
    // The ticking clock is read twice. The envelope's d gets the first reading (1700000001 s) and
    // date gets the second (1700000002 s), both in milliseconds.
    EXPECT_EQ(json["d"], 1700000001000);
    EXPECT_EQ(data["date"], 1700000002000);
    EXPECT_EQ(data["application_name"], "Shop");
    EXPECT_EQ(data["application_version"], "2.1");
    EXPECT_EQ(data["lib_version"], "0.1.0");
    EXPECT_EQ(data["ua"], "Shop/2.1");
    EXPECT_EQ(data["app_state"], "fg");
    EXPECT_EQ(data["network_status"], 4);
    EXPECT_EQ(data["battery_level"], 42);
    EXPECT_EQ(data["charging_status"], 2);
    EXPECT_EQ(data["airplane_status"], false);
    EXPECT_EQ(data["time_in_db"], -1);
    std::vector<std::string> keys;
    for (const auto& [key, value] : data.items()) keys.push_back(key);
    // The battery, charging and airplane keys are appended after time_in_db, in this order.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"subtype", "ua", "application_name", "application_version", "lib_version",
                                        "date", "phone_date", "network_status", "phone_id", "vaylo_id", "app_state",
                                        "time_in_db", "battery_level", "charging_status", "airplane_status"}));
}

TEST_F(VayloLogTest, IdentifiersAreWrittenOnlyWhenEnabled) {
    const Json vendor = platform::sim::SimDevice::defaultIdentifierForVendor;
    const struct {
        bool enableId;
        std::optional<std::string> vayloId;
        Json phoneId;
        Json vayloIdJson;
    } cases[] = {{false, "vaylo-7", nullptr, nullptr},
                 {true, std::nullopt, vendor, nullptr},
                 {true, "vaylo-7", vendor, "vaylo-7"}};
    for (const auto& c : cases) {
        const Json data = enriched(c.enableId, c.vayloId)["data"];
        EXPECT_EQ(data["phone_id"], c.phoneId);
        EXPECT_EQ(data["vaylo_id"], c.vayloIdJson);
    }
    // With no vendor identifier on the device, phone_id stays null even when identifiers are
    // enabled.
    world.device().setIdentifierForVendor(std::nullopt);
    EXPECT_EQ(enriched(true, std::nullopt)["data"]["phone_id"], nullptr);
}

TEST_F(VayloLogTest, TheAirplaneStatusIsWrittenFromSystem12On) {
    world.device().setAirplaneMode(true);
    EXPECT_EQ(enriched(false, std::nullopt)["data"]["airplane_status"], true);
    // On system 11.4 the airplane_status key is left out entirely. From 12.0 on it is written
    // whether true or false.
    world.device().setSystemVersion({11, 4, 0});
    EXPECT_FALSE(enriched(false, std::nullopt)["data"].contains("airplane_status"));
    world.device().setSystemVersion({12, 0, 0});
    world.device().setAirplaneMode(false);
    EXPECT_EQ(enriched(false, std::nullopt)["data"]["airplane_status"], false);
}

TEST_F(VayloLogTest, NetworkStatusCodes) {
    using platform::NetworkPath;
    const struct {
        const char* name;
        NetworkPath path;
        bool connected;
        std::optional<std::string> technology;
        int code;
    } cases[] = {
        {"not connected", NetworkPath::notReachable, false, std::nullopt, 0},
        {"path not reachable", NetworkPath::notReachable, true, std::nullopt, -1},
        {"path unknown", NetworkPath::unknown, true, std::nullopt, -1},
        {"wi-fi", NetworkPath::wifi, true, "CTRadioAccessTechnologyLTE", 4},
        {"mobile, no technology", NetworkPath::cellular, true, std::nullopt, 0},
        {"mobile, a newer technology", NetworkPath::cellular, true, "CTRadioAccessTechnologyNRNSA", 0},
        {"2G", NetworkPath::cellular, true, "CTRadioAccessTechnologyEdge", 1},
        {"3G", NetworkPath::cellular, true, "CTRadioAccessTechnologyHSDPA", 2},
        {"LTE", NetworkPath::cellular, true, "CTRadioAccessTechnologyLTE", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.device().setNetworkPath(c.path);
        world.device().setConnectedToNetwork(c.connected);
        world.device().setRadioAccessTechnology(c.technology);
        EXPECT_EQ(VayloLogData(LogSubType::wifiStatus, clock).getNetworkStatus(), c.code);
    }
}

TEST_F(VayloLogTest, TheQueuesAgeRewriteOfTimeInDbLeavesValidJson) {
    const std::string text = enriched(true, "v").dump();
    // The queue's rewrite: time_in_db" : -1 (blanks optional) becomes the age.
    const std::string stored = R"(time_in_db":-1)";
    const std::size_t at = text.find(stored);
    ASSERT_NE(at, std::string::npos) << text;
    // Swapping the integer -1 for the age 1500.0 must leave text that parses, with the age read
    // back as a number.
    const std::string rewritten = text.substr(0, at) + R"(time_in_db":1500.0)" + text.substr(at + stored.size());
    const Json parsed = Json::parse(rewritten, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << rewritten;
    EXPECT_EQ(parsed["data"]["time_in_db"], 1500.0);
}

TEST_F(VayloLogTest, ANonFiniteTimeInDbIsAnEncodingError) {
    auto log = record();
    // A NaN cannot be written as JSON, so encoding fails with an error naming the key. A finite
    // 2.5 is written as is, and an empty value is written as null.
    log->data->time_in_db = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(encoded(*log), "error: the value of \"time_in_db\" is not a finite number (nan)");
    log->data->time_in_db = 2.5;
    EXPECT_NE(encoded(*log).find(R"("time_in_db":2.5)"), std::string::npos);
    log->data->time_in_db.reset();
    EXPECT_NE(encoded(*log).find(R"("time_in_db":null)"), std::string::npos);
}

TEST(LogTypeTest, OnlyZeroIsAType) {
    // Only the raw value 0 maps to a type. Any other value gives no type.
    EXPECT_EQ(vaylo::logTypeFromRawValue(0), LogType::appMobile);
    EXPECT_FALSE(vaylo::logTypeFromRawValue(1).has_value());
    EXPECT_FALSE(vaylo::logTypeFromRawValue(-1).has_value());
}

} // namespace

} // namespace ORVANE_UNITY_ID
