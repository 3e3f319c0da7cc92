#pragma once

#include "OrvaneActions/extensions/JsonValue.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace orvane {

// Reads settings JSON into values whose numbers keep their kind.
class JsonValueDecoder {
public:
    // The object rule: each member is read as, in this order, the first that
    // fits: an integer (a whole number within 64 bits, 3 and 3.0 alike), a
    // text, a Boolean, a double, an object (by this rule), an array (by the
    // array rule). A null member is stored as the Boolean true. None, with
    // `error` set when given, when `object` is not a JSON object.
    static std::optional<ValueMap> decodeMap(const nlohmann::json& object, std::string* error = nullptr);

    // The array rule: each element is read as, in this order, the first that
    // fits: a Boolean, a double (every number, whole ones too), a text, an
    // object (by the object rule), an array (by this rule). A null element is
    // skipped and the rest is read. None, with `error` set when given, when
    // `array` is not a JSON array.
    static std::optional<ValueList> decodeList(const nlohmann::json& array, std::string* error = nullptr);
};

} // namespace orvane
