/*
 * Formats doubles as shortest round-trip decimal text and converts seconds to whole milliseconds
 * with a range check. doubleText takes the scientific digits from std::to_chars and lays them out
 * again in positional or exponent form. secondsToMilliseconds scales the value and defers to
 * truncatedInt64.
 */
#include "OrvaneCommon/NumberUtils.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvane {

std::string NumberUtils::doubleText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits, in scientific form: "-1.2345e+03".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));

    const bool negative = !sci.empty() && sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    const auto ePos = sci.find('e');
    const std::string_view mantissa = sci.substr(0, ePos);
    // The text after 'e' is parsed as a signed integer: "+03" gives 3, "-05" gives -5.
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }

    std::string text = negative ? "-" : "";
    // Exponent form: 1e-05 has exponent -5 and 1e+16 exponent 16; single-digit exponents are
    // padded to two digits.
    if (exponent < -4 || exponent >= 16) {
        text += digits[0];
        if (digits.size() > 1) {
            text += '.';
            text.append(digits, 1, std::string::npos);
        }
        text += 'e';
        text += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
        return text;
    }
    // Below one: 0.00125 has digits "125" and exponent -3, so two zeros follow "0." to give
    // "0.00125".
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
        return text;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
    // For 1500 the digits "15" fill only two of four integer places, so zeros and ".0" are added:
    // "1500.0". For 12.5, digits "125" with exponent 1 split into "12.5".
    if (digits.size() <= integerDigits) {
        text += digits;
        text.append(integerDigits - digits.size(), '0');
        text += ".0";
    } else {
        text.append(digits, 0, integerDigits);
        text += '.';
        text.append(digits, integerDigits, std::string::npos);
    }
    return text;
}

std::optional<std::int64_t> NumberUtils::truncatedInt64(double value) {
    // 2^63 is exactly representable; every double below it in magnitude fits.
    constexpr double limit = 9223372036854775808.0;
    if (!(value >= -limit && value < limit)) return std::nullopt; // also refuses NaN
    // trunc goes towards zero: -1.9 gives -1 and 1999.9 gives 1999.
    return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<std::int64_t> NumberUtils::secondsToMilliseconds(double seconds) {
    // For a huge input the product can overflow to infinity, which the range check then refuses.
    return truncatedInt64(seconds * 1000.0);
}

} // namespace orvane
