#pragma once

#include "OrvaneActions/extensions/JsonValue.hpp"

#include <optional>
#include <string_view>

namespace orvane {

// The JSON object in `text` as a value map whose numbers are
// JsonValue::number() (they read as doubles and, when whole, as integers);
// null members and elements are left out. None when the text is not JSON, in
// which case one line "Failed to load: <reason>" goes to standard output (the
// parser's reason, the bytes it last read quoted through InputText), and
// none, silently, when it is JSON but not an object. Never throws.
std::optional<ValueMap> toJson(std::string_view text);

} // namespace orvane
