#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vaylo {

// The strict member readers of the motion-analysis records' decoders. Each
// answers the member `key` of the object `json` when it is there and of the
// expected JSON type, else none with `error` (when given) saying which key
// failed and why. Never throws.
class MotionJsonFields {
public:
    // A JSON integer that fits in a signed 64-bit integer (1000.0 is refused).
    static std::optional<std::int64_t> int64(const nlohmann::ordered_json& json, const char* key, std::string* error);
    // Any finite JSON number, as a double (an integer too); a number too
    // large for a double (1e400) is refused.
    static std::optional<double> number(const nlohmann::ordered_json& json, const char* key, std::string* error);
    // A JSON string.
    static std::optional<std::string> string(const nlohmann::ordered_json& json, const char* key, std::string* error);
    // Sets `error` (when given) to "<what>" and answers none, for decoders
    // that refuse a value they read.
    static std::nullopt_t fail(std::string* error, const std::string& what);
};

} // namespace vaylo
