#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vaylo {

// How the analytics settings read their values, by JSON value kind. Error
// texts name a value with orvane::InputText::describe().
class SettingsValues {
public:
    // A whole number: an integer, or a number with a zero fraction as the
    // server may write it (25000.0). None for a fraction (2.5), a text
    // ("25"), a Boolean, null, or a value outside [min, max].
    static std::optional<std::int64_t> wholeNumber(const nlohmann::json& value, std::int64_t min = INT64_MIN,
                                                   std::int64_t max = INT64_MAX);

    // Any finite number, an integer read as a double. None for anything else.
    static std::optional<double> finiteNumber(const nlohmann::json& value);
};

} // namespace vaylo
