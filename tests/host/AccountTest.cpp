#include "host/Account.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

namespace ORVANE_UNITY_ID {

namespace {

// The text form stamps each line as printf's "[%9.3f] " of the time rounded
// to the millisecond, from the first second to past the width of nine and on
// to times that only a broken clock gives.
TEST(AccountTest, TextStampsReadAsPrintfsFromTheFirstMillisecondOn) {
    const double times[] = {0.0,
                            0.0004,
                            0.0005,
                            1.2345,
                            12.3,
                            99999.9994,
                            99999.9996,
                            86399.5 + 3 * 0.1,
                            123456.789,
                            1e9 + 0.25,
                            999999999999.999,
                            1e12,
                            5e14,
                            -0.0,
                            -0.0004,
                            -1.5,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    double now = 0;
    std::ostringstream out;
    host::Account account(out, host::Account::Format::text, [&now] { return now; });
    std::string expected;
    for (const double time : times) {
        now = time;
        account.record("world", "ranging pass");
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "[%9.3f] ", std::round(time * 1000.0) / 1000.0);
        expected += std::string(stamp) + "world     ranging pass\n";
    }
    EXPECT_EQ(out.str(), expected);
}

// A line's fields are built for the JSON form only, once; the text form shows
// the message, its control characters as '?'.
TEST(AccountTest, FieldsAreBuiltForJsonLinesOnly) {
    int built = 0;
    const auto fields = [&built] {
        ++built;
        return host::Account::Fields{{"action", "rangeBeacons"}, {"kind", "not this"}};
    };
    std::ostringstream text;
    host::Account(text, host::Account::Format::text, [] { return 2.5; }).record("world", "a\tb\x7f", fields);
    EXPECT_EQ(text.str(), "[    2.500] world     a?b?\n");
    EXPECT_EQ(built, 0);

    std::ostringstream json;
    host::Account(json, host::Account::Format::json, [] { return 2.5; }).record("world", "a\tb", fields);
    EXPECT_EQ(json.str(), R"({"t":2.5,"kind":"world","message":"a\tb","action":"rangeBeacons"})"
                          "\n");
    EXPECT_EQ(built, 1);
}

} // namespace

} // namespace ORVANE_UNITY_ID
