/*
 * Checks the number helpers against fixed tables: doubleText's decimal spelling of doubles, and
 * the conversions from seconds to whole milliseconds and from doubles to int64. Both conversions
 * answer std::nullopt for values they cannot hold.
 */
#include "OrvaneCommon/NumberUtils.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::NumberUtils;

// Whole values keep a trailing ".0". Exponent form starts below 1e-4, so 1e-5 gives "1e-05", and
// again at 1e16, while 1e15 is still written out. The digits are the fewest that read back to the
// same double, so 0.30000000000000004 keeps all seventeen of its significant digits.
TEST(NumberUtilsTest, DoubleTextIsThePlatformsShortestDecimal) {
    const std::pair<double, const char*> cases[] = {
        {13.0, "13.0"},
        {1500.0, "1500.0"},
        {0.1, "0.1"},
        {-1000.0, "-1000.0"},
        {12.5, "12.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e-4, "0.0001"},
        {1e-5, "1e-05"},
        {1700000000500.0, "1700000000500.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {0.30000000000000004, "0.30000000000000004"},
        {123.456, "123.456"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    // Streaming the value into the failure message shows which case failed.
    for (const auto& [value, text] : cases) EXPECT_EQ(NumberUtils::doubleText(value), text) << value;
}

TEST(NumberUtilsTest, SecondsToMillisecondsTruncatesAndRefusesWhatDoesNotFit) {
    // 1700000000.5 s times 1000 is exactly 1700000000500 ms.
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(1700000000.5), 1700000000500);
    // Truncation goes toward zero: 1000.9 ms becomes 1000, and -1000.9 becomes -1000 rather than
    // -1001.
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(1.0009), 1000);
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(-1.0009), -1000);
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(0.0), 0);
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(std::nan("")), std::nullopt);
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(-std::numeric_limits<double>::infinity()), std::nullopt);
    // 9.3e15 s is 9.3e18 ms, which is above the int64 maximum of about 9.22e18, so it is refused.
    EXPECT_EQ(NumberUtils::secondsToMilliseconds(9.3e15), std::nullopt);
    // -2^63 is exactly the int64 minimum and fits, while +2^63 is one past the maximum and is
    // refused.
    EXPECT_EQ(NumberUtils::truncatedInt64(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(NumberUtils::truncatedInt64(9223372036854775808.0), std::nullopt);
}

} // namespace

} // namespace ORVANE_UNITY_ID
