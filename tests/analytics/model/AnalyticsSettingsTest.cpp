/*
 * Checks how the analytics settings and their motion-analysis thresholds decode from JSON and
 * encode back. Each test starts from a complete, valid settings object built by settingsObject,
 * which nests motionObject under "motionAnalysis". It then changes or removes one member and calls
 * a decoder, expecting either the value read or a null result with error text that names the
 * offending key. The decoders take an optional out-parameter for that text, and calls that pass
 * none check only the null result. wholeValue maps a key back to its getter, so one table of cases
 * serves every whole-number key.
 */
#include "VayloAnalytics/model/AnalyticsDataParameter.hpp"
#include "VayloAnalytics/model/MotionAnalysisParameter.hpp"
#include "VayloAnalytics/model/VayloAnalyticsParameters.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::AnalyticsDataParameter;
using vaylo::MotionAnalysisParameter;
using vaylo::VayloAnalyticsParameters;

// The motion-analysis keys that hold whole numbers. The whole-number test runs its whole table
// against each of them, plus maxLogs and maxTime, and the threshold test removes each one in turn.
const std::vector<const char*> kWholeKeysOfMotion{
    "commonMaxElapseThreshold", "staticMinElapseThreshold", "minDelayBetweenLocationsInsideDynamicLog",
    "minDelayBetweenLocationsInsideStaticLog", "maxDelayBetweenStartAndEndOfFullLog"};
// Distance keys, which are read as doubles. The distance test tells them apart by comparing with
// the first entry, so the order matters: static first, dynamic second.
const std::vector<const char*> kDistanceKeys{"staticMaxDistanceThreshold", "dynamicMaxDistanceThreshold"};

// A complete, valid thresholds object. The threshold test expects these same values back from the
// seven-argument constructor, with the arguments in key order, so changing a value here means
// changing that expectation too.
nlohmann::json motionObject() {
    return nlohmann::json::parse(R"({"commonMaxElapseThreshold": 600000, "staticMinElapseThreshold": 1000000,
        "staticMaxDistanceThreshold": 150, "dynamicMaxDistanceThreshold": 30000,
        "minDelayBetweenLocationsInsideDynamicLog": 0, "minDelayBetweenLocationsInsideStaticLog": 0,
        "maxDelayBetweenStartAndEndOfFullLog": 10000000})");
}

// Every required member is present here with a full thresholds object, so a test that changes one
// member leaves that member as the only possible cause of a refusal.
nlohmann::json settingsObject() {
    auto analytics = nlohmann::json::parse(R"({"network":"WIFI","maxLogs":10,"maxTime":5000})");
    analytics["motionAnalysis"] = motionObject();
    return analytics;
}

// Reads a whole-number setting back from the decoded settings.
std::int64_t wholeValue(const VayloAnalyticsParameters& settings, const std::string& key) {
    if (key == "maxLogs") return settings.getMaxLogs();
    if (key == "maxTime") return settings.getMaxTime();
    // The thresholds are dereferenced without a null check. Callers only pass settings decoded
    // from settingsObject, which always carries them.
    const auto& motion = *settings.getMotionAnalysis();
    if (key == "commonMaxElapseThreshold") return motion.getMaxElapseThreshold();
    if (key == "staticMinElapseThreshold") return motion.getMinElapseThreshold();
    if (key == "minDelayBetweenLocationsInsideDynamicLog") return motion.getMinDelayBetweenLocationsInsideDynamicLog();
    if (key == "minDelayBetweenLocationsInsideStaticLog") return motion.getMinDelayBetweenLocationsInsideStaticLog();
    // Any key not matched above reads maxDelayBetweenStartAndEndOfFullLog, so this helper is
    // meaningful only for the seven keys the whole-number test passes.
    return motion.getMaxDelayBetweenStartAndEndOfFullLog();
}

// Sets `key` (of the settings, or of their thresholds) to the JSON `value`.
nlohmann::json withValue(const std::string& key, const std::string& value) {
    auto settings = settingsObject();
    // Every key other than the two top-level whole numbers is taken to live in the thresholds
    // object. The value text is parsed, so a case can supply any JSON kind; for example "[25]"
    // becomes an array.
    const bool ofMotion = key != "maxLogs" && key != "maxTime";
    (ofMotion ? settings["motionAnalysis"] : settings)[key] = nlohmann::json::parse(value);
    return settings;
}

// Members absent from the document keep no value: no IDFA flag, no disabled log types, no
// thresholds. The unrelated "other" key beside "analytics" is accepted. The given
// maxNumberOfLogsToKeepInWaiting of 10 is not taken: both log limits read 200.
TEST(AnalyticsSettingsTest, TheLeastSettingsTakeTheirValuesAndKeepTheFixedBounds) {
    std::string error;
    const auto data = AnalyticsDataParameter::decodeText(
        R"({"other":1,"analytics":{"network":"WIFI","maxLogs":10,"maxTime":5000,"maxNumberOfLogsToKeepInWaiting":10}})",
        &error);
    ASSERT_NE(data, nullptr) << error;
    const auto& settings = *data->getAnalytics();
    EXPECT_EQ(settings.getNetwork(), VayloAnalyticsParameters::Network::WIFI);
    EXPECT_EQ(settings.getMaxLogs(), 10);
    EXPECT_EQ(settings.getMaxTime(), 5000);
    EXPECT_FALSE(settings.getEnableIdfa().has_value());
    EXPECT_FALSE(settings.isIdfaEnabled());
    EXPECT_FALSE(settings.getDisabledLogTypes().has_value());
    EXPECT_EQ(settings.getMotionAnalysis(), nullptr);
    EXPECT_EQ(settings.getMaxNbLogsToSend(), 200);
    EXPECT_EQ(settings.getMaxNumberOfLogsToKeepInWaiting(), 200);

    // A default-built object differs from a decoded minimal one. It has network ALL, 30 logs, time
    // 25000, an explicit false IDFA flag and a default thresholds object rather than none.
    const VayloAnalyticsParameters defaults;
    EXPECT_EQ(defaults.getNetwork(), VayloAnalyticsParameters::Network::ALL);
    EXPECT_EQ(defaults.getMaxLogs(), 30);
    EXPECT_EQ(defaults.getMaxTime(), 25000);
    EXPECT_EQ(defaults.getEnableIdfa(), std::optional<bool>(false));
    ASSERT_NE(defaults.getMotionAnalysis(), nullptr);
    EXPECT_EQ(*defaults.getMotionAnalysis(), MotionAnalysisParameter());
}

// Whole numbers are accepted as JSON integers, or as floating values with no fractional part, from
// 0 up to INT64_MAX. For example, 25000.0 reads 25000 and -0.0 reads 0. Any negative, 2.5,
// 25000.000001, strings, booleans, null, arrays, objects and values above INT64_MAX, such as
// 9223372036854775808 or 1e19, are refused.
TEST(AnalyticsSettingsTest, WholeNumbersAreReadByValueKindFromZeroOn) {
    struct Case {
        const char* json;
        std::optional<std::int64_t> read; // none: refused
    };
    const std::vector<Case> cases{
        {"25000", 25000},
        {"25000.0", 25000},
        {"0", 0},
        {"0.0", 0},
        {"-0.0", 0},
        {"9223372036854775807", INT64_MAX},
        // Counts and durations: below zero they mean nothing.
        {"-5", std::nullopt},
        {"-1.0", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"2.5", std::nullopt},
        {"25000.000001", std::nullopt},
        {"\"25\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[25]", std::nullopt},
        {"{}", std::nullopt},
        {"9223372036854775808", std::nullopt}, // one past the range, as an unsigned integer
        {"1e19", std::nullopt},
        {"-9.3e18", std::nullopt},
    };
    // The same nineteen cases run against both top-level keys and all five whole-number threshold
    // keys, 133 combinations in all.
    std::vector<std::string> keys{"maxLogs", "maxTime"};
    keys.insert(keys.end(), kWholeKeysOfMotion.begin(), kWholeKeysOfMotion.end());
    for (const auto& key : keys) {
        for (const auto& c : cases) {
            // SCOPED_TRACE tags each failure with the key and the value, since a single loop
            // covers every combination.
            SCOPED_TRACE(key + " = " + c.json);
            std::string error;
            const auto settings = VayloAnalyticsParameters::decode(withValue(key, c.json), &error);
            if (c.read) {
                ASSERT_NE(settings, nullptr) << error;
                EXPECT_EQ(wholeValue(*settings, key), *c.read);
            } else {
                EXPECT_EQ(settings, nullptr);
                // A refusal must also name the offending key somewhere in the error text.
                EXPECT_NE(error.find(key), std::string::npos) << error;
            }
        }
    }
}

// Distances accept any finite number from zero up, integral or not, as large as 1e300. Negatives
// and every non-number kind are refused.
TEST(AnalyticsSettingsTest, DistancesTakeAnyFiniteNumberFromZeroOn) {
    struct Case {
        const char* json;
        std::optional<double> read;
    };
    const std::vector<Case> cases{{"200", 200.0},
                                  {"150.5", 150.5},
                                  {"0", 0.0},
                                  {"1e300", 1e300},
                                  {"-1", std::nullopt},
                                  {"-0.5", std::nullopt},
                                  {"\"200\"", std::nullopt},
                                  {"null", std::nullopt},
                                  {"false", std::nullopt},
                                  {"[1]", std::nullopt}};
    // Each key is copied into a std::string so it can be concatenated for the trace and compared
    // with kDistanceKeys[0].
    for (const std::string key : kDistanceKeys) {
        for (const auto& c : cases) {
            SCOPED_TRACE(key + " = " + c.json);
            auto object = motionObject();
            object[key] = nlohmann::json::parse(c.json);
            std::string error;
            const auto motion = MotionAnalysisParameter::decode(object, &error);
            if (c.read) {
                ASSERT_NE(motion, nullptr) << error;
                // The first distance key is the static threshold; any other is the dynamic one.
                const double read = key == kDistanceKeys[0] ? motion->getStaticMaxDistanceThreshold()
                                                            : motion->getDynamicMaxDistanceThreshold();
                EXPECT_EQ(read, *c.read);
            } else {
                EXPECT_EQ(motion, nullptr);
                EXPECT_NE(error.find(key), std::string::npos) << error;
            }
        }
        // JSON text cannot say it, but a host's object can.
        auto object = motionObject();
        // Infinity can only be placed in an in-memory JSON value, and decoding must still refuse
        // it. No error pointer is passed here, so only the null result is checked.
        object[key] = std::numeric_limits<double>::infinity();
        EXPECT_EQ(MotionAnalysisParameter::decode(object), nullptr);
    }
}

// For enableIdfa, disabledLogTypes and motionAnalysis, a null value counts as absent. network
// refuses null. A case carries a check lambda only when it decodes, and refused cases leave it
// null and never call it.
TEST(AnalyticsSettingsTest, OptionalMembersAreReadWhenPresentAndNotNull) {
    struct Case {
        const char* member;
        const char* json;
        bool decodes;
        std::function<bool(const VayloAnalyticsParameters&)> check;
    };
    using P = VayloAnalyticsParameters;
    // network must match its case exactly, so "wifi" is refused while "ALL" decodes.
    // disabledLogTypes must be an array of strings only, so a single number inside it refuses the
    // whole list. maxNumberOfLogsToKeepInWaiting never fails, whatever its kind, and always reads
    // 200.
    const std::vector<Case> cases{
        {"network", "\"ALL\"", true, [](const P& p) { return p.getNetwork() == P::Network::ALL; }},
        {"network", "\"wifi\"", false, nullptr},
        {"network", "null", false, nullptr},
        {"network", "1", false, nullptr},
        {"enableIdfa", "true", true, [](const P& p) { return p.getEnableIdfa() == true && p.isIdfaEnabled(); }},
        {"enableIdfa", "false", true, [](const P& p) { return p.getEnableIdfa() == false; }},
        {"enableIdfa", "null", true, [](const P& p) { return !p.getEnableIdfa().has_value(); }},
        {"enableIdfa", "\"true\"", false, nullptr},
        {"enableIdfa", "1", false, nullptr},
        {"disabledLogTypes", "[\"CONTEXT\"]", true,
         [](const P& p) { return p.getDisabledLogTypes() == std::vector<std::string>{"CONTEXT"}; }},
        {"disabledLogTypes", "[]", true,
         [](const P& p) { return p.getDisabledLogTypes() == std::vector<std::string>{}; }},
        {"disabledLogTypes", "null", true, [](const P& p) { return !p.getDisabledLogTypes().has_value(); }},
        {"disabledLogTypes", "\"CONTEXT\"", false, nullptr},
        {"disabledLogTypes", "[\"CONTEXT\", 1]", false, nullptr},
        {"motionAnalysis", "null", true, [](const P& p) { return p.getMotionAnalysis() == nullptr; }},
        {"motionAnalysis", "5", false, nullptr},
        {"maxNumberOfLogsToKeepInWaiting", "10", true,
         [](const P& p) { return p.getMaxNumberOfLogsToKeepInWaiting() == 200; }},
        {"maxNumberOfLogsToKeepInWaiting", "\"any\"", true,
         [](const P& p) { return p.getMaxNumberOfLogsToKeepInWaiting() == 200; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.json);
        auto object = settingsObject();
        // This overwrites the valid value settingsObject gave the member, or adds the member when
        // it was absent.
        object[c.member] = nlohmann::json::parse(c.json);
        std::string error;
        const auto settings = VayloAnalyticsParameters::decode(object, &error);
        if (c.decodes) {
            ASSERT_NE(settings, nullptr) << error;
            EXPECT_TRUE(c.check(*settings));
        } else {
            EXPECT_EQ(settings, nullptr);
            EXPECT_NE(error.find(c.member), std::string::npos) << error;
        }
    }
    // Required members missing.
    for (const char* key : {"network", "maxLogs", "maxTime"}) {
        // Only network, maxLogs and maxTime are required. Removing any one of them must fail with
        // its name in the error text.
        auto object = settingsObject();
        object.erase(key);
        std::string error;
        EXPECT_EQ(VayloAnalyticsParameters::decode(object, &error), nullptr) << key;
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
}

// A full thresholds object decodes to motionObject's values, which are checked against the
// constructor whose arguments follow the key order.
TEST(AnalyticsSettingsTest, TheThresholdsDecodeWholeOrFailTheWholeSettings) {
    std::string error;
    const auto settings = VayloAnalyticsParameters::decode(settingsObject(), &error);
    ASSERT_NE(settings, nullptr) << error;
    EXPECT_EQ(*settings->getMotionAnalysis(), MotionAnalysisParameter(600000, 1000000, 150.0, 30000.0, 0, 0, 10000000));

    // Each key is required; a field's own name in place of its key is not it.
    std::vector<const char*> keys = kWholeKeysOfMotion;
    keys.insert(keys.end(), kDistanceKeys.begin(), kDistanceKeys.end());
    for (const char* key : keys) {
        auto object = settingsObject();
        object["motionAnalysis"].erase(key);
        // error is reused across iterations, so it is cleared first; otherwise a key named by an
        // earlier failure could satisfy this check.
        error.clear();
        EXPECT_EQ(VayloAnalyticsParameters::decode(object, &error), nullptr) << key;
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
    // Giving the threshold as maxElapseThreshold instead of commonMaxElapseThreshold does not
    // count, so the required key is still missing.
    auto renamed = settingsObject();
    renamed["motionAnalysis"].erase("commonMaxElapseThreshold");
    renamed["motionAnalysis"]["maxElapseThreshold"] = 600000;
    // Decoding through the outer document shows that a failing thresholds object makes the whole
    // document decode fail.
    EXPECT_EQ(AnalyticsDataParameter::decode(nlohmann::json{{"analytics", renamed}}), nullptr);
}

// Each of these is refused with a non-empty error: empty or malformed text, a non-object, a
// missing, null or array analytics member, and the key spelt with a capital A.
TEST(AnalyticsSettingsTest, TheDocumentMustBeJsonWithAnAnalyticsObject) {
    for (const char* text :
         {"", "not json", "{\"analytics\":", "[]", "{}", "{\"analytics\":null}", "{\"analytics\":[]}",
          "{\"Analytics\":{\"network\":\"ALL\",\"maxLogs\":1,\"maxTime\":1}}"}) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_EQ(AnalyticsDataParameter::decodeText(text, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST(AnalyticsSettingsTest, EncodingWritesTheKeysInOrderAndDecodesBackEqual) {
    // A default thresholds object encodes to exactly this text. Keys appear in this order and
    // distances are written as floating values, such as 200.0. Decoding that text gives back an
    // equal object.
    const auto encoded = MotionAnalysisParameter().encode();
    ASSERT_TRUE(encoded.has_value());
    EXPECT_EQ(encoded->dump(),
              R"({"commonMaxElapseThreshold":300000,"staticMinElapseThreshold":900000,)"
              R"("staticMaxDistanceThreshold":200.0,"dynamicMaxDistanceThreshold":25000.0,)"
              R"("minDelayBetweenLocationsInsideDynamicLog":0,"minDelayBetweenLocationsInsideStaticLog":0,)"
              R"("maxDelayBetweenStartAndEndOfFullLog":43200000})");
    const auto back = MotionAnalysisParameter::decode(nlohmann::json::parse(encoded->dump()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, MotionAnalysisParameter());
    // JSON has no infinite number: such thresholds do not encode.
    EXPECT_FALSE(MotionAnalysisParameter(0, 0, std::numeric_limits<double>::infinity(), 0, 0, 0, 0).encode());

    // A round trip with the optional members set: decode, encode, dump, parse and decode again
    // must give an equal object.
    auto object = settingsObject();
    object["enableIdfa"] = true;
    object["disabledLogTypes"] = {"CONTEXT", "VISIT"};
    const auto settings = VayloAnalyticsParameters::decode(object);
    ASSERT_NE(settings, nullptr);
    const auto text = settings->encode();
    ASSERT_TRUE(text.has_value());
    const auto again = VayloAnalyticsParameters::decode(nlohmann::json::parse(text->dump()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(*again, *settings);
}

} // namespace

} // namespace ORVANE_UNITY_ID
