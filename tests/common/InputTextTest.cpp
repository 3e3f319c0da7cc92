/*
 * Checks how InputText renders JSON values and texts for messages. Containers and binary data are
 * named by kind and scalars are written out. Strings are quoted with control characters escaped
 * and invalid UTF-8 replaced, then cut at a byte limit and followed by a mark. Every result must
 * fit within kMost bytes and hold no newline, and a cut must never split a UTF-8 character.
 */
#include "OrvaneCommon/InputText.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::InputText;

// The longest any description may be: the quoted-bytes budget plus the cut mark.
constexpr std::size_t kMost = InputText::kMaxQuotedBytes + InputText::kCutMark.size();

TEST(InputTextTest, ValuesAreNamedByKindOrCutWithAMark) {
    struct Case {
        const char* name;
        nlohmann::json value;
        std::string shown;
    };
    const std::string e = "\xC3\xA9"; // é, two bytes
    std::string manyE;
    for (int i = 0; i < 100; ++i) manyE += e;
    // Going by these cases, a quoted text of up to 80 bytes stays whole: 78 x's plus two quotes.
    // At 79 x's, the opening quote and 79 x's fill 80 bytes, the closing quote is dropped and the
    // mark follows.
    const std::vector<Case> cases{
        {"object", nlohmann::json{{"a", nlohmann::json::array({1, 2})}}, "an object"},
        {"list", nlohmann::json::array({"x"}), "a list"},
        {"binary", nlohmann::json::binary({1, 2, 3}), "binary data"},
        {"null", nullptr, "null"},
        {"Boolean", false, "false"},
        {"integer", -5, "-5"},
        {"fraction", 2.5, "2.5"},
        {"short text", "wifi", "\"wifi\""},
        {"control characters", "a\nb\x1b", "\"a\\nb\\u001b\""},
        {"invalid UTF-8", "caf\xff", "\"caf\xEF\xBF\xBD\""},
        {"DEL and C1 controls", "a\x7F.\xC2\x9B.\xC2\xA0.", "\"a\\u007f.\\u009b.\xC2\xA0.\""},
        {"text of exactly 78 bytes", std::string(78, 'x'), "\"" + std::string(78, 'x') + "\""},
        {"text of 79 bytes", std::string(79, 'x'), "\"" + std::string(79, 'x') + "..."},
        {"ten megabytes", std::string(10'000'000, 'x'), "\"" + std::string(79, 'x') + "..."},
        // Cut between characters, never inside one.
        {"two-byte characters", manyE,
         [&] {
             // The quote and 39 two-byte characters make 79 bytes; the 40th character would need
             // bytes 80 and 81, so the cut stops one byte short.
             std::string shown = "\"";
             for (int i = 0; i < 39; ++i) shown += e;
             return shown + "...";
         }()},
        {"escapes longer than the text", std::string(1000, '\x01'),
         [] {
             // Each 0x01 becomes a six-byte escape: the quote plus 13 escapes is 79 bytes. The
             // 80th byte, the next escape's backslash, is kept before the mark, so an escape may
             // be split though a character is not.
             std::string shown = "\"";
             for (int i = 0; i < 13; ++i) shown += "\\u0001";
             return shown + "\\...";
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = InputText::describe(c.value);
        EXPECT_EQ(shown, c.shown);
        // The bound is checked for every case, including the ten-megabyte text.
        EXPECT_LE(shown.size(), kMost);
        EXPECT_EQ(shown.find('\n'), std::string::npos);
    }
    // The same of the order-keeping kind.
    EXPECT_EQ(InputText::describe(nlohmann::ordered_json::object()), "an object");
    // ordered_json takes the same path and is cut at the same length.
    EXPECT_EQ(InputText::describe(nlohmann::ordered_json(std::string(200, 'y'))), "\"" + std::string(79, 'y') + "...");
}

TEST(InputTextTest, CutKeepsShortTextsAndWholeCharacters) {
    EXPECT_EQ(InputText::cut("bad"), "bad");
    // cut keeps up to 80 bytes by default and adds no quotes: 80 u's stay whole, 81 become 80 plus
    // the mark.
    EXPECT_EQ(InputText::cut(std::string(80, 'u')), std::string(80, 'u'));
    EXPECT_EQ(InputText::cut(std::string(81, 'u')), std::string(80, 'u') + "...");
    // A limit of 2 would split the two-byte é after "a", so only "a" is kept; at 3 it fits whole.
    EXPECT_EQ(InputText::cut("a\xC3\xA9z", 2), "a...");
    EXPECT_EQ(InputText::cut("a\xC3\xA9z", 3), "a\xC3\xA9...");
    EXPECT_EQ(InputText::quote("Sun, 06 Nov 1994"), "\"Sun, 06 Nov 1994\"");
    // The limit counts the opening quote: the quote and 9 q's fill 10 bytes.
    EXPECT_EQ(InputText::quote(std::string(100, 'q'), 10), "\"" + std::string(9, 'q') + "...");
}

} // namespace

} // namespace ORVANE_UNITY_ID
