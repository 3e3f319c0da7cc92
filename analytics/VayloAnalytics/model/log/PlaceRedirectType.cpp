/*
 * Converts redirect types between their raw integers, their record text and JSON. It reads them
 * back from JSON with a describable error instead of a throw.
 */
#include "VayloAnalytics/model/log/PlaceRedirectType.hpp"

#include "OrvaneCommon/InputText.hpp"

#include <nlohmann/json.hpp>

namespace vaylo {

std::optional<PlaceRedirectType> placeRedirectTypeFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<PlaceRedirectType>(raw);
}

std::string_view redirectTypeText(PlaceRedirectType type) {
    switch (type) {
    case PlaceRedirectType::alert: return "ALERT";
    case PlaceRedirectType::notification: return "NOTIFICATION";
    case PlaceRedirectType::direct: return "DIRECT";
    }
    // Reached only for a value cast in from outside 0 to 2, which gets an empty text.
    return "";
}

void to_json(nlohmann::json& json, PlaceRedirectType type) {
    json = static_cast<int>(type);
}

void to_json(nlohmann::ordered_json& json, PlaceRedirectType type) {
    json = static_cast<int>(type);
}

std::optional<PlaceRedirectType> decodePlaceRedirectType(const nlohmann::json& json, std::string* error) {
    std::optional<PlaceRedirectType> type;
    if (json.is_number_integer()) {
        // Unsigned integers above 2 are turned down without being read as int64, where values
        // above 2^63 - 1 would not keep their value.
        type = json.is_number_unsigned() && json.get<std::uint64_t>() > 2
                   ? std::nullopt
                   : placeRedirectTypeFromRawValue(json.get<std::int64_t>());
    }
    if (!type && error)
        *error = "PlaceRedirectType: " + orvane::InputText::describe(json) + " is not a redirect type (0, 1 or 2)";
    return type;
}

} // namespace vaylo
