/*
 * Checks that JsonObjectCheck::isOneObject accepts exactly the texts that nlohmann::json accepts
 * as a single top-level object. The inputs are a table of valid objects, malformed or non-object
 * texts, and numbers at the edge of the double range, plus one very deeply nested object. The
 * helper below serves as the reference answer for every table entry.
 */
#include "VayloAnalytics/utils/JsonObjectCheck.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::JsonObjectCheck;

// Whether the kit's JSON reader takes `text` as one object.
bool readerTakesObject(const std::string& text) {
    // Leading JSON whitespace is skipped, so " {}" counts as an object. An empty or all-blank text
    // gives npos and is refused before the reader runs.
    const auto start = text.find_first_not_of(" \t\r\n");
    // accept parses the whole text, so trailing text such as "{} {}" fails. The '{' check rules
    // out valid non-object values such as "[]" or "1".
    return start != std::string::npos && text[start] == '{' && nlohmann::json::accept(text);
}

TEST(JsonObjectCheckTest, AgreesWithTheJsonReaderOnObjectsAndEverythingElse) {
    const std::vector<std::string> texts{
        // Objects.
        "{}", " {\"a\":1}\n", R"({"a":[1,-0,0.5,-1.5e+3,2E-2,true,false,null,{},[]],"b":{"c":"d"}})",
        R"({"s":"\" \\ \/ \b \f \n \r \t \u00e9 \ud83d\ude00"})", "{\"e\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"}",
        "{\"\":\"\"}", R"({"a" : 1 , "b" : [ 1 , 2 ] })",
        // Not one object.
        "", " ", "[]", "1", "\"a\"", "null", "{} {}", "{},", "{\"a\":1}x", "{", "}", "{\"a\"}", "{\"a\":}",
        "{\"a\":1,}", "{,}", "{\"a\":[1,]}", "{\"a\":[,1]}", "{\"a\" 1}", "{a:1}", "{'a':1}", "{\"a\":01}", "{\"a\":-}",
        "{\"a\":1.}", "{\"a\":.5}", "{\"a\":1e}", "{\"a\":+1}", "{\"a\":tru}", "{\"a\":nulll}", "{\"a\":NaN}",
        "{\"a\":\"\\x\"}", "{\"a\":\"\\u12\"}", "{\"a\":\"\\ud800\"}", "{\"a\":\"\\udc00\"}",
        "{\"a\":\"\\ud800\\u0041\"}", std::string("{\"a\":\"\x01\"}"), std::string("{\"a\":\"x\0y\"}", 11),
        "{\"a\":\"\xff\"}", "{\"a\":\"\xc0\xaf\"}", "{\"a\":\"\xed\xa0\x80\"}", "{\"a\":\"\xf4\x90\x80\x80\"}",
        "{\"a\":\"\xe2\x82\"}", "{\"a\":\"\xc3\"}", "{\"a\":1}\xc3\xa9", "{\"a\":1} // note", "{\"a\":\"x}",
        "{\"a\":[}", "{\"a\":{]}",
        // Numbers: those past the largest double, which the reader refuses, and
        // the nearest it takes (rounding down to it, or underflowing).
        "{\"x\":1E309}", "{\"x\":-1e309}", "{\"x\":10E307}", "{\"x\":0.00001e313}", "{\"x\":1e99999999999999999999}",
        "{\"x\":1.7976931348623159e308}", "{\"x\":-1.7976931348623159e308}", "{\"x\":" + std::string(309, '9') + "}",
        "{\"x\":" + std::string(400, '1') + ".5}", "{\"x\":1.7976931348623158e308}", "{\"x\":179769313486231570e291}",
        "{\"x\":" + std::string(308, '9') + "}", "{\"x\":9.99e307}", "{\"x\":0.0000001e314}", "{\"x\":1e-400}",
        "{\"x\":-1e-99999999999999999999}", "{\"x\":0e99999999999999999999}", "{\"x\":0.000e400}",
        "{\"x\":[1,2e308,3]}"};
    for (const auto& text : texts) {
        // The printed input is attached to any failure, so a mismatch names the exact entry,
        // including entries that hold control or NUL bytes.
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(JsonObjectCheck::isOneObject(text), readerTakesObject(text));
    }
}

TEST(JsonObjectCheckTest, DeepNestingIsReadWithoutTheThreadsStack) {
    const std::size_t depth = 200000;
    std::string deep = "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    EXPECT_TRUE(JsonObjectCheck::isOneObject(deep));
    EXPECT_TRUE(nlohmann::json::accept(deep)); // the reader has no depth limit either
    // Dropping the final '}' leaves the outer object unclosed after 200000 balanced arrays, so the
    // text must be refused.
    deep.pop_back();
    EXPECT_FALSE(JsonObjectCheck::isOneObject(deep));
}

} // namespace

} // namespace ORVANE_UNITY_ID
