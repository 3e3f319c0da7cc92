#include "platform/PropertyListCodec.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Bytes;
using platform::PropertyList;
using platform::PropertyListCodec;

// Every kind, nested, with the values at the edges of what a file holds.
PropertyList everyKind() {
    return PropertyList::Dictionary{
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"int.min", std::numeric_limits<std::int64_t>::min()},
        {"int.max", std::numeric_limits<std::int64_t>::max()},
        {"negative", -42},
        {"real", -0.1},
        {"whole real", 13.0},
        {"text", "caf\xC3\xA9 <&>"},
        {"empty text", ""},
        {"data", Bytes{0x00, 0xFF, 0x7F, 0x00}},
        {"empty data", Bytes{}},
        {"date", PropertyList::Date{1600000000.25}},
        {"before 2001", PropertyList::Date{86400.5}},
        {"array", PropertyList::Array{"a", 1, PropertyList::Array{}, PropertyList::Dictionary{}}},
        {"nested", PropertyList::Dictionary{{"inner", PropertyList::Array{true, 2.5}}}},
    };
}

// A chain of `depth` arrays around a text: the text sits at that depth.
PropertyList nested(int depth) {
    PropertyList list = "leaf";
    for (int i = 0; i < depth; ++i) list = PropertyList::Array{list};
    return list;
}

TEST(PropertyListCodecTest, EveryKindSurvivesBothFormatsWithItsType) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        auto bytes = binary ? PropertyListCodec::encodeBinary(everyKind()) : PropertyListCodec::encodeXml(everyKind());
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->rfind(binary ? "bplist00" : "<?xml", 0), 0u);
        auto decoded = PropertyListCodec::decode(*bytes);
        ASSERT_TRUE(decoded.has_value());
        // Key order aside, every entry comes back equal and of its kind; an
        // XML list keeps whole seconds of its dates.
        auto* entries = std::get_if<PropertyList::Dictionary>(&decoded->value);
        ASSERT_NE(entries, nullptr);
        const PropertyList all = everyKind();
        const auto& expected = std::get<PropertyList::Dictionary>(all.value);
        ASSERT_EQ(entries->size(), expected.size());
        for (const auto& [key, value] : expected) {
            auto found = std::find_if(entries->begin(), entries->end(), [&](const auto& e) { return e.first == key; });
            ASSERT_NE(found, entries->end()) << key;
            EXPECT_EQ(found->second.value.index(), value.value.index()) << key;
            auto* date = std::get_if<PropertyList::Date>(&value.value);
            auto* read = std::get_if<PropertyList::Date>(&found->second.value);
            if (date && read && !binary) {
                EXPECT_LT(std::abs(read->secondsSince1970 - date->secondsSince1970), 1.0) << key;
            } else {
                EXPECT_EQ(found->second, value) << key;
            }
        }
    }
}

TEST(PropertyListCodecTest, ReadsTheTextFormOtherWritersUse) {
    auto decoded = PropertyListCodec::decode(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>count</key><integer>-5</integer>
  <key>delay</key><real>2</real>
  <key>when</key><date>2001-01-02T00:00:00Z</date>
  <key>blob</key><data>AAEC</data>
</dict></plist>)");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, PropertyList(PropertyList::Dictionary{
                            {"count", -5},
                            {"delay", 2.0},
                            {"when", PropertyList::Date{978307200.0 + 86400}},
                            {"blob", Bytes{0, 1, 2}},
                        }));
}

TEST(PropertyListCodecTest, NestingIsReadUpToTheDepthCapAndRefusedBeyond) {
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "xml");
        for (int depth : {PropertyListCodec::kMaxDepth, PropertyListCodec::kMaxDepth + 1}) {
            auto bytes = binary ? PropertyListCodec::encodeBinary(nested(depth))
                                : PropertyListCodec::encodeXml(nested(depth));
            ASSERT_TRUE(bytes.has_value());
            auto decoded = PropertyListCodec::decode(*bytes);
            EXPECT_EQ(decoded.has_value(), depth <= PropertyListCodec::kMaxDepth) << depth;
            if (decoded) {
                EXPECT_EQ(*decoded, nested(depth));
            }
        }
    }
}

TEST(PropertyListCodecTest, WhatIsNotAPropertyListDecodesToNone) {
    const std::string valid = PropertyListCodec::encodeBinary(everyKind()).value();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"empty", ""},
        {"garbage", "this is not a property list \x01\x02\xFF"},
        {"binary header only", "bplist00"},
        {"truncated binary", valid.substr(0, valid.size() / 2)},
        {"unclosed xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b"},
    };
    for (const auto& [label, data] : cases) {
        EXPECT_FALSE(PropertyListCodec::decode(data).has_value()) << label;
    }
}

TEST(PropertyListCodecTest, DatesAFileCannotHoldAreNotEncoded) {
    for (double seconds :
         {std::nan(""), std::numeric_limits<double>::infinity(), 978307200.0 + 3.0e9, 978307200.0 - 3.0e9}) {
        EXPECT_FALSE(PropertyListCodec::encodeBinary(PropertyList::Array{PropertyList::Date{seconds}}).has_value())
            << seconds;
    }
    // A date whose fraction rounds up to the next second.
    auto bytes = PropertyListCodec::encodeBinary(PropertyList::Date{1000.9999999});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(PropertyListCodec::decode(*bytes), std::optional<PropertyList>(PropertyList::Date{1001.0}));
}

} // namespace
