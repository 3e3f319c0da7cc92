/*
 * Checks that Uuid::parse accepts only the 8-4-4-4-12 hyphenated hexadecimal form, in either
 * letter case, and returns an empty optional for anything else. It also checks that uuidString
 * writes the value back in upper case. A second test shows that equality and std::hash follow the
 * parsed value rather than the text, and that a default-constructed Uuid writes as all zeros.
 */
#include "platform/Uuid.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

namespace ORVANE_UNITY_ID {

namespace {

using platform::Uuid;

TEST(UuidTest, ParsesTheHyphenatedFormInEitherCaseAndWritesItCanonically) {
    struct Case {
        const char* text;
        std::optional<std::string> canonical; // none: not a UUID
    };
    const Case cases[] = {
        {"AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB", "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB"},
        {"aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb", "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB"},
        {"aAaAbBbB-0123-4567-89ab-CDEFabcdef01", "AAAABBBB-0123-4567-89AB-CDEFABCDEF01"},
        {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        {"", std::nullopt},
        {"not a uuid", std::nullopt},
        {"AAAABBBBCCCC4DDD8EEEFFFFAAAABBBB", std::nullopt},      // no hyphens
        {"AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBB", std::nullopt},   // one digit short
        {"AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBBB", std::nullopt}, // one digit more
        {"AAAABBB-BCCCC-4DDD-8EEE-FFFFAAAABBBB", std::nullopt},  // hyphen misplaced
        {"GAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB", std::nullopt},  // not hexadecimal
        {" AAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB", std::nullopt},  // blank
        {"{AAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBB}", std::nullopt},  // braces
        {"AAAABBBB-CCCC-4DDD-8EEE+FFFFAAAABBBB", std::nullopt},  // other separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto uuid = Uuid::parse(c.text);
        // ASSERT_EQ ends the whole test at the first mismatch, so the dereference of c.canonical
        // below never meets an empty optional.
        ASSERT_EQ(uuid.has_value(), c.canonical.has_value());
        if (uuid) {
            EXPECT_EQ(uuid->uuidString(), *c.canonical);
            // Parsing the written form must give back an equal value, so uuidString drops nothing
            // that parse keeps.
            EXPECT_EQ(Uuid::parse(uuid->uuidString()), uuid); // round trip
        }
    }
}

TEST(UuidTest, EqualityAndHashIgnoreTheCaseOfTheText) {
    const auto upper = Uuid::parse("AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB");
    const auto lower = Uuid::parse("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb");
    const auto other = Uuid::parse("AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBC");
    ASSERT_TRUE(upper && lower && other);
    EXPECT_EQ(*upper, *lower);
    EXPECT_NE(*upper, *other);
    // Three inserts leave two elements because upper and lower collapse, which shows the hash
    // agrees with case-blind equality.
    std::unordered_set<Uuid> set{*upper, *lower, *other};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(Uuid().uuidString(), "00000000-0000-0000-0000-000000000000");
}

} // namespace

} // namespace ORVANE_UNITY_ID
