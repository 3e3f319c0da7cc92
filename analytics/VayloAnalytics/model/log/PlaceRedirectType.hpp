#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vaylo {

// How the user was taken to a content's target.
enum class PlaceRedirectType : int {
    alert = 0,        // written "ALERT"
    notification = 1, // written "NOTIFICATION"
    direct = 2,       // written "DIRECT"
};

// The type of raw value `raw`: 0, 1 and 2 only.
std::optional<PlaceRedirectType> placeRedirectTypeFromRawValue(std::int64_t raw);

// The text a redirect record writes: "ALERT", "NOTIFICATION" or "DIRECT".
std::string_view redirectTypeText(PlaceRedirectType type);

// The type's own JSON form: its raw integer.
void to_json(nlohmann::json& json, PlaceRedirectType type);
void to_json(nlohmann::ordered_json& json, PlaceRedirectType type);

// Reads the JSON form: an integer 0, 1 or 2; anything else (another integer,
// a number with a fraction, a text, a Boolean) answers none and, when `error`
// is given, says why there. Never throws.
std::optional<PlaceRedirectType> decodePlaceRedirectType(const nlohmann::json& json, std::string* error = nullptr);

} // namespace vaylo
