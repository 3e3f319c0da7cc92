#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// The number conversions the kit does wherever it turns clocks and values
// into text or milliseconds.
class NumberUtils {
public:
    // The platform's shortest decimal text of a double: the fewest digits that
    // read back as the same value, with ".0" on whole numbers ("13.0",
    // "1500.0", "0.1", "-1000.0"); exponent form below 1e-4 and from 1e16 on
    // ("1e-05", "1e+16", "1.5e+300"); "nan", "inf", "-inf".
    static std::string doubleText(double value);

    // seconds * 1000 truncated towards zero. None for NaN, infinities and
    // results outside the 64-bit range.
    static std::optional<std::int64_t> secondsToMilliseconds(double seconds);

    // The same check for a value already in milliseconds.
    static std::optional<std::int64_t> truncatedInt64(double value);
};

} // namespace orvane
