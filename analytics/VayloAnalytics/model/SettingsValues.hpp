#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vaylo {

// How the analytics settings read their values, by JSON value kind, and
// name them in error texts.
class SettingsValues {
public:
    // A whole number: an integer, or a number with a zero fraction as the
    // server may write it (25000.0). None for a fraction (2.5), a text
    // ("25"), a Boolean, null, or a value outside [min, max].
    static std::optional<std::int64_t> wholeNumber(const nlohmann::json& value, std::int64_t min = INT64_MIN,
                                                   std::int64_t max = INT64_MAX);

    // Any finite number, an integer read as a double. None for anything else.
    static std::optional<double> finiteNumber(const nlohmann::json& value);

    // The value as compact JSON text for an error's description; invalid
    // UTF-8 in a text is replaced, never thrown.
    static std::string describe(const nlohmann::json& value);
};

} // namespace vaylo
