/*
 * Checks the JSON reader on its own. It caps nesting at 64 lists and objects, and brackets inside
 * strings do not count toward that cap. It places its errors by line and column. It also checks
 * that any bytes given to the scenario loader's in-memory parse come back as a short, printable
 * error instead of an exception. Expected errors are matched as prefixes, so only their leading
 * text is pinned.
 */
#include "host/JsonReader.hpp"
#include "host/ScenarioLoader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using host::JsonReader;

// Gives depth opening tokens followed by as many closing ones; nested(2, "[", "]") is "[[]]".
std::string nested(std::size_t depth, const std::string& open, const std::string& close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(JsonReaderTest, NestingIsLimitedOutsideStringsOnly) {
    struct Case {
        const char* name;
        std::string text;
        std::string error; // empty: read
    };
    const Case cases[] = {
        {"lists at the limit", nested(64, "[", "]"), ""},
        {"lists past the limit", nested(65, "[", "]"), "f:1:65: nesting deeper than 64 lists and objects"},
        {"objects past the limit", nested(65, "{\"a\":", "}"), "f:1:321: nesting deeper than 64 lists and objects"},
        {"past the limit on a later line", "[\n" + nested(64, "[", "]") + "]",
         "f:2:64: nesting deeper than 64 lists and objects"},
        {"brackets in strings", "[\"[[[\\\"" + std::string(100, '[') + "\", \"\\\\\", " + nested(63, "[", "]") + "]",
         ""},
        // A syntax fault before the deep part is the one reported.
        {"syntax fault first", "[x" + nested(100, "[", "]"), "f:1:2: not JSON: syntax error while parsing value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = JsonReader::parse(c.text, "f");
        if (c.error.empty()) {
            EXPECT_TRUE(read.document) << read.error;
        } else {
            EXPECT_FALSE(read.document);
            // rfind from position 0 only finds the expected text at the very start, so a result of
            // 0 means the error begins with it.
            EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
        }
    }
}

// The in-memory entry point takes any bytes: it answers a short, printable
// error and never throws.
TEST(JsonReaderTest, AnyBytesGiveAShortPrintableError) {
    const std::vector<std::string> inputs{
        "",
        std::string(1, '\0'),
        std::string("{\"name\": \"a\0b\"}", 14),
        "{\"\xff\xfe\": 1}",
        "{\"name\": \"\xc3\"}",
        "{\"name\": \"\\ud800\"}",
        "{\"\\u0000\\u001b[2J\": 1}",
        std::string(100000, '['),
        std::string(100000, '{'),
        "[" + std::string(100000, '"'),
        "-1e400",
        std::string(5000, '7') + "e999",
        "{\"timeline\": [" + std::string(5000, '1') + "]}",
        "{\"catalogue\": \"a\\u0000b\", \"timeline\": []}",
        "{\"catalogue\": {\"places\": [{\"placeId\": \"" + std::string(5000, 'p') +
            "\", \"contents\": []}, {\"placeId\": \"" + std::string(5000, 'p') +
            "\", \"contents\": []}]}, \"timeline\": []}",
    };
    for (const auto& input : inputs) {
        // Only the first 40 bytes go into the trace, since some inputs run to 100000 bytes.
        SCOPED_TRACE(input.substr(0, 40));
        host::ScenarioLoader::Result result;
        EXPECT_NO_THROW(result = host::ScenarioLoader::parse(input, "f", "."));
        EXPECT_FALSE(result.scenario);
        EXPECT_LE(result.error.size(), 300u) << result.error;
        // The cast keeps bytes from 0x80 up from reading as negative, which would count them as
        // below 0x20.
        for (char c : result.error) {
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << result.error;
        }
    }
}

TEST(JsonReaderTest, LineAndColumnCountFromOne) {
    const std::string text = "ab\ncd\n\nef";
    EXPECT_EQ(host::JsonReader::lineAndColumn(text, 1), (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_EQ(host::JsonReader::lineAndColumn(text, 2), (std::pair<std::size_t, std::size_t>{1, 2}));
    EXPECT_EQ(host::JsonReader::lineAndColumn(text, 4), (std::pair<std::size_t, std::size_t>{2, 1}));
    EXPECT_EQ(host::JsonReader::lineAndColumn(text, 8), (std::pair<std::size_t, std::size_t>{4, 1}));
    // Offsets count from 1, and an empty line still counts as a line: offset 8 is the 'e' after
    // the blank third line, so it gives (4, 1). An offset past the end is placed just after the
    // last byte, (4, 3). Offset 0 is placed like offset 1.
    EXPECT_EQ(host::JsonReader::lineAndColumn(text, 99), (std::pair<std::size_t, std::size_t>{4, 3}));
    EXPECT_EQ(host::JsonReader::lineAndColumn(text, 0), (std::pair<std::size_t, std::size_t>{1, 1}));
}

} // namespace

} // namespace ORVANE_UNITY_ID
