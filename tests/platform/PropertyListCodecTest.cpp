/*
 * Tests PropertyListCodec: encodeBinary and encodeXml turn a PropertyList tree into an optional
 * byte string, and decode reads either form back into an optional tree, optionally filling a
 * vector with the names of entries it left out. The helpers build trees that cover every value
 * kind, chains of nested arrays, and hand-built binary lists whose bytes each case controls
 * directly. The tests cover round trips, lists from another writer, repeated keys, the kMaxDepth
 * nesting cap, inputs that must decode to none, texts the codec drops or refuses to encode, and
 * how exact dates stay in each format.
 */
#include "platform/PropertyListCodec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::Bytes;
using platform::PropertyList;
using platform::PropertyListCodec;
using Date = PropertyList::Date;

// Every kind, nested, with the values at the edges of what a file holds.
PropertyList everyKind() {
    // Holds the 64-bit integer limits, a whole-valued real that must stay a real, text with XML
    // special characters and UTF-8 sequences of several lengths, empty text and data, dates on
    // both sides of the 2001 epoch, and empty nested containers.
    return PropertyList::Dictionary{
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"int.min", std::numeric_limits<std::int64_t>::min()},
        {"int.max", std::numeric_limits<std::int64_t>::max()},
        {"negative", -42},
        {"wide", std::int64_t{1} << 40},
        {"real", -0.1},
        {"whole real", 13.0},
        {"text", "caf\xC3\xA9 <&> \xE2\x98\x83 \xF0\x9F\x98\x80"},
        {"empty text", ""},
        {"data", Bytes{0x00, 0xFF, 0x7F, 0x00}},
        {"empty data", Bytes{}},
        {"date", Date{0.1}},
        {"before 2001", Date{-86400.5}},
        {"uid", PropertyList::Uid{300}},
        {"array", PropertyList::Array{"a", 1, PropertyList::Array{}, PropertyList::Dictionary{}}},
        {"nested", PropertyList::Dictionary{{"inner", PropertyList::Array{true, 2.5}}}},
    };
}

// A chain of `depth` arrays around a text: the text sits at that depth.
PropertyList nested(int depth) {
    // With a depth of 0 the result is the bare text; a depth of 3 gives
    // Array{Array{Array{"leaf"}}}.
    PropertyList list = "leaf";
    for (int i = 0; i < depth; ++i) list = PropertyList::Array{list};
    return list;
}

// A binary list of `objects` (the bytes of each), references one byte wide,
// offsets two bytes wide, object `top` the root.
std::string binaryList(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    // For example, binaryList({bytes({0x09})}) puts the object at offset 8, right after the 8-byte
    // header, puts the offset table at 9 holding 0x00 0x08, and ends with a 32-byte trailer, for
    // 43 bytes in all.
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        // Records where each object begins, counted from the start of the header, before appending
        // it.
        offsets.push_back(out.size());
        out += object;
    }
    // The offset table begins directly after the last object, and the trailer stores this
    // position.
    const std::size_t table = out.size();
    for (std::size_t offset : offsets) {
        // Writes the high byte and then the low byte, so every offset must be below 65536 and
        // callers keep their lists that small.
        out += static_cast<char>(offset >> 8);
        out += static_cast<char>(offset & 0xFF);
    }
    auto bigEndian8 = [&](std::uint64_t value) {
        for (int i = 7; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The trailer is six zero bytes, then an offset width of 2 and a reference width of 1, then
    // three big-endian 8-byte fields: the object count, the root object and the table position.
    out.append(6, '\0');
    out += '\x02';
    out += '\x01';
    bigEndian8(objects.size());
    bigEndian8(top);
    bigEndian8(table);
    return out;
}

// Each int becomes one char, so callers pass byte values from 0 to 255 and can include zeros that
// a string literal would end on.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(PropertyListCodecTest, EveryKindSurvivesBothFormatsWithItsType) {
    // Runs the same round trip for each format; SCOPED_TRACE labels any failure with the format
    // that produced it.
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        auto encoded = binary ? PropertyListCodec::encodeBinary(everyKind())
                              : PropertyListCodec::encodeXml(everyKind());
        ASSERT_TRUE(encoded.has_value());
        // rfind with a start position of 0 only matches at the front, so this checks that the
        // output begins with the format's signature.
        EXPECT_EQ(encoded->rfind(binary ? "bplist00" : "<?xml", 0), 0u);
        auto decoded = PropertyListCodec::decode(*encoded);
        ASSERT_TRUE(decoded.has_value());
        if (binary) { // byte for byte: the same tree, dates to the last bit
            EXPECT_EQ(*decoded, everyKind());
            continue;
        }
        // Key order aside, every entry comes back equal and of its kind; an
        // XML list keeps whole seconds of its dates.
        auto* entries = std::get_if<PropertyList::Dictionary>(&decoded->value);
        ASSERT_NE(entries, nullptr);
        const PropertyList all = everyKind();
        const auto& expected = std::get<PropertyList::Dictionary>(all.value);
        // Equal sizes together with the lookups below rule out both missing and extra entries.
        ASSERT_EQ(entries->size(), expected.size());
        for (const auto& [key, value] : expected) {
            const std::string& name = key; // a lambda may not capture a structured binding in C++20
            auto found = std::find_if(entries->begin(), entries->end(), [&](const auto& e) { return e.first == name; });
            ASSERT_NE(found, entries->end()) << key;
            // Comparing the variant index keeps each kind apart, so 13.0 must come back as a real
            // and not as the integer 13.
            EXPECT_EQ(found->second.value.index(), value.value.index()) << key;
            auto* date = std::get_if<Date>(&value.value);
            auto* read = std::get_if<Date>(&found->second.value);
            if (date && read) {
                // Date{0.1} and Date{-86400.5} both lose their fractions in XML, so a difference
                // below one second is accepted.
                EXPECT_LT(std::abs(read->secondsSince2001 - date->secondsSince2001), 1.0) << key;
            } else {
                EXPECT_EQ(found->second, value) << key;
            }
        }
    }
}

// Written by another program (Python's plistlib): shared references, texts
// in UTF-16, integers of several widths, a date with microseconds.
TEST(PropertyListCodecTest, ReadsBinaryListsOtherWritersMakeExactly) {
    const std::string written("\x62\x70\x6C\x69\x73\x74\x30\x30\xDA\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D"
                              "\x0E\x0F\x10\x11\x12\x17\x1A\x54\x6E\x61\x6D\x65\x55\x63\x6F\x75\x6E\x74\x53\x6E\x65\x67"
                              "\x53\x62\x69\x67\x55\x72\x61\x74\x69\x6F\x54\x77\x68\x65\x6E\x54\x62\x6C\x6F\x62\x54\x6C"
                              "\x69\x73\x74\x54\x64\x69\x63\x74\x53\x75\x69\x64\x69\x00\x63\x00\x61\x00\x66\x00\xE9\x00"
                              "\x20\x26\x03\x00\x20\xD8\x3D\xDE\x00\x11\x01\x2C\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFB\x13"
                              "\x00\x00\x01\x00\x00\x00\x00\x00\x23\x3F\xB9\x99\x99\x99\x99\x99\x9A\x33\x41\xC2\x38\xB2"
                              "\xFA\x8F\xCD\x68\x43\x00\x01\xFF\xA3\x13\x14\x15\x10\x01\x53\x74\x77\x6F\xA1\x16\x10\x03"
                              "\xD1\x18\x19\x55\x69\x6E\x6E\x65\x72\x09\x80\x07\x08\x1D\x22\x28\x2C\x30\x36\x3B\x40\x45"
                              "\x4A\x4E\x61\x64\x6D\x76\x7F\x88\x8C\x90\x92\x96\x98\x9A\x9D\xA3\xA4\x00\x00\x00\x00\x00"
                              "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x1B\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                              "\x00\x00\x00\x00\xA6",
                              225);
    // The date is a microsecond count divided by 1e6, and the comparison is exact, so the decoded
    // double must match this quotient bit for bit.
    const PropertyList expected = PropertyList::Dictionary{
        {"name", "caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80"},
        {"count", 300},
        {"neg", -5},
        {"big", std::int64_t{1} << 40},
        {"ratio", 0.1},
        {"when", Date{611411445123456.0 / 1e6}},
        {"blob", Bytes{0x00, 0x01, 0xFF}},
        {"list", PropertyList::Array{1, "two", PropertyList::Array{3}}},
        {"dict", PropertyList::Dictionary{{"inner", true}}},
        {"uid", PropertyList::Uid{7}},
    };
    // Comparing whole optionals makes a decode that returns none fail with a printable value
    // instead of an unchecked dereference.
    EXPECT_EQ(PropertyListCodec::decode(written), std::optional<PropertyList>(expected));
    // Our own writing of it reads back the same.
    EXPECT_EQ(PropertyListCodec::decode(PropertyListCodec::encodeBinary(expected).value()),
              std::optional<PropertyList>(expected));
}

TEST(PropertyListCodecTest, ReadsTheTextFormOtherWritersUse) {
    // Covers a DOCTYPE line, decimal and hex character references, a real written as a whole
    // number, an ISO date and base64 data.
    auto decoded = PropertyListCodec::decode(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>count</key><integer>-5</integer>
  <key>delay</key><real>2</real>
  <key>when</key><date>2001-01-02T00:00:00Z</date>
  <key>blob</key><data>AAEC</data>
  <key>caf&#233;</key><string>&#x2603;</string>
</dict></plist>)");
    ASSERT_TRUE(decoded.has_value());
    // The date one day after the 2001 epoch reads as 86400 seconds, and the real "2" must come
    // back as the double 2.0.
    EXPECT_EQ(*decoded, PropertyList(PropertyList::Dictionary{
                            {"count", -5},
                            {"delay", 2.0},
                            {"when", Date{86400}},
                            {"blob", Bytes{0, 1, 2}},
                            {"caf\xC3\xA9", "\xE2\x98\x83"},
                        }));
}

// Found by fuzzing: the keys of the entries kept were emptied.
TEST(PropertyListCodecTest, ARepeatedKeyKeepsItsFirstPlaceAndItsLastValue) {
    const PropertyList expected = PropertyList::Dictionary{{"c", 3}, {"dd", 4}, {"e", 5}};
    // Uses the same five entries the XML below spells out, c=1, dd=2, c=3, e=5, dd=4. Because c
    // and dd repeat, the result keeps the order c, dd, e with the later values 3 and 4.
    const std::string binary = binaryList({
        bytes({0xD5, 1, 2, 1, 3, 2, 4, 5, 6, 7, 8}),
        "\x51"
        "c",
        "\x52"
        "dd",
        "\x51"
        "e",
        bytes({0x10, 1}),
        bytes({0x10, 2}),
        bytes({0x10, 3}),
        bytes({0x10, 5}),
        bytes({0x10, 4}),
    });
    EXPECT_EQ(PropertyListCodec::decode(binary), std::optional<PropertyList>(expected));
    const std::string xml = "<plist version=\"1.0\"><dict><key>c</key><integer>1</integer><key>dd</key><integer>2"
                            "</integer><key>c</key><integer>3</integer><key>e</key><integer>5</integer><key>dd</key>"
                            "<integer>4</integer></dict></plist>";
    EXPECT_EQ(PropertyListCodec::decode(xml), std::optional<PropertyList>(expected));
}

TEST(PropertyListCodecTest, NestingIsReadUpToTheDepthCapAndRefusedBeyond) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        // Each pass tries exactly kMaxDepth levels, which must decode to the same tree, and one
        // level more, which must decode to none; both encoders must still succeed at either depth.
        for (int depth : {PropertyListCodec::kMaxDepth, PropertyListCodec::kMaxDepth + 1}) {
            auto encoded = binary ? PropertyListCodec::encodeBinary(nested(depth))
                                  : PropertyListCodec::encodeXml(nested(depth));
            ASSERT_TRUE(encoded.has_value());
            auto decoded = PropertyListCodec::decode(*encoded);
            EXPECT_EQ(decoded.has_value(), depth <= PropertyListCodec::kMaxDepth) << depth;
            if (decoded) {
                EXPECT_EQ(*decoded, nested(depth));
            }
        }
    }
    // Far deeper text is refused before libplist follows it.
    std::string deep = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // None of these opening tags is ever closed, and decode must still return none instead of
    // descending 100000 levels.
    for (int i = 0; i < 100000; ++i) deep += "<array>";
    EXPECT_FALSE(PropertyListCodec::decode(deep).has_value());
}

TEST(PropertyListCodecTest, WhatIsNotAPropertyListOrCannotBeReadSafelyDecodesToNone) {
    // Used only for the truncated case; keeping only the first half cuts off the offset table and
    // the trailer.
    const std::string valid = PropertyListCodec::encodeBinary(everyKind()).value();
    std::string exponential; // each level refers twice to the next: 2^40 nodes from 41 objects
    std::vector<std::string> levels;
    // The object at index i-1 is an array of two references to object i, so each level doubles the
    // work for any reader that expands shared objects.
    for (int i = 1; i <= 40; ++i) levels.push_back(bytes({0xA2, i, i}));
    levels.push_back(bytes({0x09}));
    // Every case below must make decode return none; the label of a failing case is printed with
    // the failure.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"garbage", "this is not a property list \x01\x02\xFF"},
        {"binary header only", "bplist00"},
        {"truncated binary", valid.substr(0, valid.size() / 2)},
        {"array holding itself", binaryList({bytes({0xA1, 0x00})})},
        {"arrays holding each other", binaryList({bytes({0xA1, 0x01}), bytes({0xA1, 0x00})})},
        {"reference past the objects", binaryList({bytes({0xA1, 0x05})})},
        {"count past the end", binaryList({bytes({0xAF, 0x13, 0x7F, 0, 0, 0, 0, 0, 0, 0})})},
        {"text past the end", binaryList({bytes({0x5F, 0x10, 0xFF, 'a', 'b'})})},
        {"root past the objects", binaryList({bytes({0x09})}, 3)},
        {"null", binaryList({bytes({0x00})})},
        {"set", binaryList({bytes({0xC1, 0x01}), bytes({0x09})})},
        {"integer beyond 64 bits", binaryList({bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})})},
        {"key that is not a text", binaryList({bytes({0xD1, 0x01, 0x02}), bytes({0x10, 0x01}), bytes({0x09})})},
        {"shared objects expanding without bound", binaryList(levels)},
        {"root text holding a NUL", binaryList({bytes({0x53, 'a', 0, 'b'})})},
        {"unclosed xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b"},
        {"xml key holding a NUL",
         std::string("<plist version=\"1.0\"><dict><key>a\0b</key><true/></dict></plist>", 62)},
        {"xml key referring to NUL", "<plist version=\"1.0\"><dict><key>a&#0;b</key><true/></dict></plist>"},
        {"xml text referring to NUL",
         "<plist version=\"1.0\"><dict><key>a</key><string>&#x00;</string></dict></plist>"},
        {"xml reference beyond Unicode",
         "<plist version=\"1.0\"><dict><key>a</key><string>&#x100000000;</string></dict></plist>"},
        {"xml reference to a surrogate", "<plist version=\"1.0\"><array><string>&#xD800;</string></array></plist>"},
    };
    for (const auto& [label, data] : cases) {
        EXPECT_FALSE(PropertyListCodec::decode(data).has_value()) << label;
    }
}

// Before, a NUL in a key or text aborted the process inside libplist, and a
// Latin-1 text came back cut.
TEST(PropertyListCodecTest, EntriesWithTextsTheKitCannotHoldAreLeftOutAndNamed) {
    // The six values, in order, are fine text, an integer, a Latin-1 byte string, UTF-16 holding a
    // zero unit, UTF-16 holding a lone surrogate, and an array of "x" and a text ending in NUL.
    const std::string binary = binaryList({
        bytes({0xD6, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), // keys 1-6, values 7-12
        "\x52ok",
        bytes({0x53, 'a', 0, 'b'}),
        "\x55latin",
        "\x53u16",
        "\x59surrogate",
        "\x54list",
        "\x54"
        "fine",
        bytes({0x10, 0x01}),
        bytes({0x54, 'c', 'a', 'f', 0xE9}),
        bytes({0x61, 0x00, 0x00}),
        bytes({0x61, 0xD8, 0x00}),
        bytes({0xA2, 13, 14}),
        "\x51x",
        bytes({0x52, 'y', 0}),
    });
    // Receives the names of the left-out entries, in the order decode meets them.
    std::vector<std::string> dropped;
    EXPECT_EQ(PropertyListCodec::decode(binary, &dropped), std::optional<PropertyList>(PropertyList::Dictionary{
                                                               {"ok", "fine"}, {"list", PropertyList::Array{"x"}}}));
    // A NUL inside a key is named with a backslash and a zero, a bad value is named by its key,
    // and an array element is named by its path and index, here list[1], while "x" stays in the
    // array.
    EXPECT_EQ(dropped, (std::vector<std::string>{"a\\0b", "latin", "u16", "surrogate", "list[1]"}));

    // The raw 0xE9 byte is not valid UTF-8, both in a key and in a string value.
    const std::string xml = "<plist version=\"1.0\"><dict><key>ok</key><true/><key>caf\xE9</key><true/>"
                            "<key>text</key><string>caf\xE9</string></dict></plist>";
    dropped.clear();
    EXPECT_EQ(PropertyListCodec::decode(xml, &dropped),
              std::optional<PropertyList>(PropertyList::Dictionary{{"ok", true}}));
    // A Latin-1 key is named with its byte escaped as \xE9, and the entry whose value is bad is
    // named by its key.
    EXPECT_EQ(dropped, (std::vector<std::string>{"caf\\xE9", "text"}));
}

TEST(PropertyListCodecTest, TreesHoldingTextsTheKitCannotHoldAreNotEncoded) {
    // The strings with NULs are built with explicit lengths, because the literal alone would end
    // at the NUL.
    const std::vector<std::pair<std::string, PropertyList>> cases = {
        {"key holding a NUL", PropertyList::Dictionary{{std::string("a\0b", 3), 1}}},
        {"Latin-1 key", PropertyList::Dictionary{{"caf\xE9", 1}}},
        {"text holding a NUL", PropertyList::Array{std::string("x\0", 2)}},
        {"Latin-1 text", PropertyList::Dictionary{{"k", PropertyList::Array{"caf\xE9"}}}},
    };
    for (const auto& [label, list] : cases) {
        // Both encoders must refuse the same trees, whatever output format is asked for.
        EXPECT_FALSE(PropertyListCodec::encodeBinary(list).has_value()) << label;
        EXPECT_FALSE(PropertyListCodec::encodeXml(list).has_value()) << label;
    }
}

TEST(PropertyListCodecTest, DatesAreKeptExactlyInBinaryAndWithinLibplistsRangeInXml) {
    // Binary must keep each of these dates exactly, including the tiny value and infinity. Of the
    // four, only 1e-300 has a magnitude below one second, so XML encoding succeeds only for that
    // value.
    for (double seconds : {1e-300, 3.0e9, -3.0e9, std::numeric_limits<double>::infinity()}) {
        const PropertyList list = PropertyList::Array{Date{seconds}};
        auto encoded = PropertyListCodec::encodeBinary(list);
        ASSERT_TRUE(encoded.has_value()) << seconds;
        EXPECT_EQ(PropertyListCodec::decode(*encoded), std::optional<PropertyList>(list));
        EXPECT_EQ(PropertyListCodec::encodeXml(list).has_value(), std::abs(seconds) < 1.0) << seconds;
    }
    // Fixes the gap between the 1970 and 2001 epochs at 978307200 seconds, so one minute past that
    // point reads as 60 seconds since 2001.
    EXPECT_DOUBLE_EQ(Date::fromSecondsSince1970(978307200.0 + 60).secondsSince2001, 60.0);
}

} // namespace

} // namespace ORVANE_UNITY_ID
