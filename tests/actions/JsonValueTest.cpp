/*
 * Checks JsonValue's number and kind rules on three paths: values built directly, maps and lists
 * decoded from nlohmann::json by JsonValueDecoder, and objects parsed from text by orvane::toJson.
 * A platform number built with number() can answer both asInteger and asDouble. A settings value
 * built with integer() or real() answers only its own kind. The decoder keeps whole numbers as
 * integers in objects but as doubles in arrays. toJson returns nothing for text that is not a JSON
 * object, and prints one short, single-line, valid UTF-8 message only when parsing itself failed.
 */
#include "OrvaneActions/extensions/JsonValue.hpp"
#include "OrvaneActions/extensions/JsonValueDecoder.hpp"
#include "OrvaneActions/extensions/StringJson.hpp"
#include "platform/Text.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::JsonValue;
using orvane::ValueList;
using orvane::ValueMap;

struct NumberCase {
    const char* name;
    double value;
    std::optional<std::int64_t> integer;
};

TEST(JsonValueTest, PlatformNumberReadsAsIntegerOnlyWhenWholeAndWithin64Bits) {
    const double inf = std::numeric_limits<double>::infinity();
    // The range is half-open. -2^63 is exactly a double and maps to the int64 minimum, while 2^63
    // is one past the maximum and so is no integer.
    const NumberCase cases[] = {
        {"whole double", 60000.0, 60000},
        {"negative whole", -3.0, -3},
        {"fraction", 2.5, std::nullopt},
        {"lowest 64-bit", -9223372036854775808.0, std::numeric_limits<std::int64_t>::min()},
        {"2^63", 9223372036854775808.0, std::nullopt},
        {"too large", 1e300, std::nullopt},
        {"too small", -1e19, std::nullopt},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"infinity", inf, std::nullopt},
        {"minus infinity", -inf, std::nullopt},
    };
    for (const auto& c : cases) {
        const JsonValue value = JsonValue::number(c.value);
        EXPECT_EQ(value.asInteger(), c.integer) << c.name;
        ASSERT_TRUE(value.asDouble().has_value()) << c.name;
        // Only NaN compares unequal to itself, so for NaN the test checks that a double is present
        // but not its value.
        if (c.value == c.value) {
            EXPECT_EQ(*value.asDouble(), c.value) << c.name;
        }
        // A campaign reader counts a number that is not a whole 64-bit value as 0.
        EXPECT_EQ(value.asInteger().value_or(0), c.integer.value_or(0)) << c.name;
    }
    // An int64 argument must come back exact. As a double the maximum would round to 2^63, which
    // the table above reads as no integer.
    const auto exact = JsonValue::number(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(exact.asInteger(), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(exact.asDouble().has_value());
}

TEST(JsonValueTest, SettingsValuesKeepTheirKind) {
    EXPECT_EQ(JsonValue::integer(3).asInteger(), 3);
    EXPECT_FALSE(JsonValue::integer(3).asDouble());
    EXPECT_EQ(JsonValue::real(3.0).asDouble(), 3.0);
    EXPECT_FALSE(JsonValue::real(3.0).asInteger());
    EXPECT_FALSE(JsonValue::text("5").asInteger());
    EXPECT_FALSE(JsonValue::text("5").asDouble());
    EXPECT_FALSE(JsonValue::boolean(true).asInteger());
    EXPECT_FALSE(JsonValue::integer(1).asBool());
    // Integer 3 and real 3.0 are expected to differ, so equality compares kind as well as number.
    EXPECT_NE(JsonValue::integer(3), JsonValue::real(3.0));
}

TEST(JsonValueTest, ObjectRuleKeepsKindsAndStoresNullAsTrue) {
    const auto json = nlohmann::json::parse(R"({"int": 3, "whole": 3.0, "real": 2.5, "flag": true, "text": "7",
        "none": null, "big": 1e20, "list": [1, "a", null, true], "object": {"inner": 4}})");
    // In an object a number with no fraction, such as 3.0, becomes an integer, while 1e20 stays
    // real because it exceeds 64 bits. A null member is stored as boolean true.
    const auto map = orvane::JsonValueDecoder::decodeMap(json);
    ASSERT_TRUE(map);
    const ValueMap expected{
        {"int", JsonValue::integer(3)},
        {"whole", JsonValue::integer(3)},
        {"real", JsonValue::real(2.5)},
        {"flag", JsonValue::boolean(true)},
        {"text", JsonValue::text("7")},
        {"none", JsonValue::boolean(true)},
        {"big", JsonValue::real(1e20)},
        // In an array numbers are doubles; a null element is skipped and the rest read.
        {"list", JsonValue::list({JsonValue::real(1.0), JsonValue::text("a"), JsonValue::boolean(true)})},
        {"object", JsonValue::map({{"inner", JsonValue::integer(4)}})},
    };
    EXPECT_EQ(*map, expected);

    std::string error;
    // A top-level array is no map, so the result is empty and the optional error text is filled.
    // decodeList likewise refuses an object, here without an error pointer.
    EXPECT_FALSE(orvane::JsonValueDecoder::decodeMap(nlohmann::json::array(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(orvane::JsonValueDecoder::decodeList(nlohmann::json::object()));
    // The kind follows the container, not the depth: 2 inside the inner array is real, while "k":
    // 2 inside the object is an integer.
    const auto nested = orvane::JsonValueDecoder::decodeList(nlohmann::json::parse(R"([[2], {"k": 2}])"));
    ASSERT_TRUE(nested);
    EXPECT_EQ(*nested,
              (ValueList{JsonValue::list({JsonValue::real(2)}), JsonValue::map({{"k", JsonValue::integer(2)}})}));
}

TEST(JsonValueTest, ToJsonAnswersPlatformNumbers) {
    // Unlike decodeMap, toJson drops null members and reads numbers as platform numbers. So
    // 60000.0 still answers asInteger, and 1e300 answers only asDouble.
    const auto map = orvane::toJson(R"({"interval": 60000, "hostDouble": 60000.0, "next": 12.5, "huge": 1e300,
        "flag": false, "nested": {"n": 2}, "skipped": null})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->at("interval").asInteger(), 60000);
    EXPECT_EQ(map->at("interval").asDouble(), 60000.0);
    EXPECT_EQ(map->at("hostDouble").asInteger(), 60000);
    EXPECT_EQ(map->at("next").asDouble(), 12.5);
    EXPECT_FALSE(map->at("next").asInteger());
    EXPECT_FALSE(map->at("huge").asInteger());
    EXPECT_EQ(map->at("flag").asBool(), false);
    ASSERT_NE(map->at("nested").asMap(), nullptr);
    EXPECT_EQ(map->at("nested").asMap()->at("n").asDouble(), 2.0);
    EXPECT_EQ(map->count("skipped"), 0u);
}

TEST(JsonValueTest, ToJsonFailuresAnswerNoneAndOnlyParseErrorsPrint) {
    struct Case {
        const char* text;
        bool prints;
    };
    // Empty, malformed and truncated texts are parse errors. An array or a bare number parses but
    // is no object, so it fails without printing.
    for (const Case c :
         {Case{"", true}, Case{"not json", true}, Case{"{\"a\": 1", true}, Case{"[1, 2]", false}, Case{"5", false}}) {
        testing::internal::CaptureStdout();
        const auto map = orvane::toJson(c.text);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(map) << c.text;
        if (c.prints) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(printed.rfind("Failed to load: ", 0), 0u) << c.text << " printed " << printed;
            EXPECT_EQ(printed.back(), '\n');
        } else {
            EXPECT_EQ(printed, "") << c.text;
        }
    }
}

TEST(JsonValueTest, ToJsonQuotesTheBytesTheParserLastReadBoundedAndFlat) {
    struct Case {
        const char* name;
        std::string text;
        std::string lastRead; // as the line shows it
    };
    // The last-read text begins with the parser's own quote character, which appears escaped
    // inside the message's quotes. The 100000-byte case is cut to 77 bytes plus "..." so the line
    // stays short.
    const std::vector<Case> cases{
        {"Latin-1", "{\"a\": \"Caf\xE9\"}", "\"\\\"Caf\xEF\xBF\xBD\\\"\""},
        {"a C1 control", "{\"a\": \"\xC2\x9B[31m", "\"\\\"\\u009b[31m\""},
        {"DEL", "{\"a\": \"x\x7F", "\"\\\"x\\u007f\""},
        {"a long text", "{\"a\": \"" + std::string(100000, 'z'), "\"\\\"" + std::string(77, 'z') + "..."},
        {"before the expected token", "{\"a\": 1,\xFF}", "\"1,\xEF\xBF\xBD\"; expected string literal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(orvane::toJson(c.text));
        const std::string printed = testing::internal::GetCapturedStdout();
        // The parser's words, then the bytes it last read, quoted.
        EXPECT_EQ(printed.rfind("Failed to load: [json.exception.parse_error.101] parse error at line 1", 0), 0u)
            << printed;
        EXPECT_NE(printed.find("; last read: " + c.lastRead + "\n"), std::string::npos) << printed;
        // Whatever bytes the input held, the printed line must be valid UTF-8 and contain no
        // newline except its last character.
        EXPECT_TRUE(platform::isValidUtf8(printed));
        EXPECT_EQ(printed.find('\n'), printed.size() - 1);
        EXPECT_LT(printed.size(), 300u);
    }
}

} // namespace

} // namespace ORVANE_UNITY_ID
