/*
 * Implements the strict member readers. Each one looks up the key through member(), which reports
 * a non-object or a missing key, then checks the JSON kind of the member. wrongType builds the
 * message saying what the member is not. Every failure goes through fail, so `error` is untouched
 * on success.
 */
#include "VayloAnalytics/model/motionanalysis/MotionJsonFields.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace vaylo {
namespace {

// The member, or null with `error` set when `json` is no object or lacks it.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& json, const char* key, std::string* error) {
    // Checked on every call, so an array or null passed to a decoder fails at its first key with
    // "not a JSON object".
    if (!json.is_object()) {
        MotionJsonFields::fail(error, "not a JSON object");
        return nullptr;
    }
    const auto found = json.find(key);
    if (found == json.end()) {
        MotionJsonFields::fail(error, std::string("the key \"") + key + "\" is missing");
        return nullptr;
    }
    return &*found;
}

std::nullopt_t wrongType(std::string* error, const char* key, const char* expected) {
    return MotionJsonFields::fail(error, std::string("\"") + key + "\" is not " + expected);
}

} // namespace

std::optional<std::int64_t> MotionJsonFields::int64(const nlohmann::ordered_json& json, const char* key,
                                                    std::string* error) {
    const auto* value = member(json, key, error);
    if (!value) return std::nullopt;
    // nlohmann keeps a non-negative integer as unsigned. 9223372036854775807 passes this check,
    // while 9223372036854775808 exceeds the int64 maximum and is refused.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return wrongType(error, key, "a signed 64-bit integer");
        }
        return static_cast<std::int64_t>(number);
    }
    // Negative integers land here. A float such as 1000.0 is neither kind and falls through to "an
    // integer".
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return wrongType(error, key, "an integer");
}

std::optional<double> MotionJsonFields::number(const nlohmann::ordered_json& json, const char* key,
                                               std::string* error) {
    const auto* value = member(json, key, error);
    if (!value) return std::nullopt;
    // is_number is true for integers too, so 5 reads as 5.0. An integer beyond 2^53 rounds to the
    // nearest double.
    if (!value->is_number()) return wrongType(error, key, "a number");
    const double number = value->get<double>();
    // Catches a NaN or infinity held in the value.
    if (!std::isfinite(number)) return wrongType(error, key, "a finite number");
    return number;
}

std::optional<std::string> MotionJsonFields::string(const nlohmann::ordered_json& json, const char* key,
                                                    std::string* error) {
    const auto* value = member(json, key, error);
    if (!value) return std::nullopt;
    if (!value->is_string()) return wrongType(error, key, "a string");
    return value->get<std::string>();
}

std::nullopt_t MotionJsonFields::fail(std::string* error, const std::string& what) {
    // Overwritten on each failure. Callers stop at their first failure, so the message is that
    // failure's.
    if (error) *error = what;
    // Answering nullopt_t lets a reader of any optional type write `return fail(...)`.
    return std::nullopt;
}

} // namespace vaylo
