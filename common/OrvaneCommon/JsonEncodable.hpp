#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Why a value could not be written as JSON.
struct JsonEncodingError {
    std::string description;
};

// A value that writes itself into JSON in a form of its own (the kit's
// records and their parts). Our form: the value fills `json` (an object,
// unless the type says otherwise) and answers none, or answers the error that
// stopped it, leaving `json` partly written. A non-finite double is an error,
// never written as null. Never throws.
class JsonEncodable {
public:
    virtual ~JsonEncodable() = default;
    virtual std::optional<JsonEncodingError> encode(nlohmann::ordered_json& json) const = 0;

    // Writes `value` under `key` of the object `json`; a NaN or an infinity is
    // refused with an error naming the key.
    static std::optional<JsonEncodingError> putDouble(nlohmann::ordered_json& json, std::string_view key, double value);
};

} // namespace orvane
