/*
 * Writes a double into a JSON object only when it is finite; otherwise it answers an error naming
 * the key and the value's text, so NaN and infinity never reach the JSON.
 */
#include "OrvaneCommon/JsonEncodable.hpp"

#include "OrvaneCommon/NumberUtils.hpp"

#include <cmath>

namespace orvane {

std::optional<JsonEncodingError> JsonEncodable::putDouble(nlohmann::ordered_json& json, std::string_view key,
                                                          double value) {
    if (!std::isfinite(value)) {
        return JsonEncodingError{"the value of \"" + std::string(key) + "\" is not a finite number (" +
                                 NumberUtils::doubleText(value) + ")"};
    }
    json[std::string(key)] = value;
    return std::nullopt;
}

} // namespace orvane
