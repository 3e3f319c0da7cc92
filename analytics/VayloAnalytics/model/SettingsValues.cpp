/*
 * Converts JSON numbers from the settings into checked values: wholeNumber accepts integers and
 * zero-fraction floats within a range, and finiteNumber accepts any finite number as a double.
 */
#include "VayloAnalytics/model/SettingsValues.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

namespace vaylo {

std::optional<std::int64_t> SettingsValues::wholeNumber(const nlohmann::json& value, std::int64_t min,
                                                        std::int64_t max) {
    std::int64_t whole = 0;
    // A value above INT64_MAX, such as 2^63, is rejected here rather than wrapped to a negative
    // number.
    if (value.is_number_unsigned()) {
        const auto raw = value.get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        whole = static_cast<std::int64_t>(raw);
    } else if (value.is_number_integer()) {
        whole = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double raw = value.get<double>();
        // [-2^63, 2^63): every double in it converts exactly.
        if (!std::isfinite(raw) || std::trunc(raw) != raw || raw < -9223372036854775808.0 ||
            raw >= 9223372036854775808.0) {
            return std::nullopt;
        }
        whole = static_cast<std::int64_t>(raw);
    } else {
        return std::nullopt;
    }
    // The range check applies to all three number kinds alike.
    if (whole < min || whole > max) return std::nullopt;
    return whole;
}

std::optional<double> SettingsValues::finiteNumber(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number)) return std::nullopt;
    return number;
}

} // namespace vaylo
