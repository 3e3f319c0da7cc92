#pragma once

#include <cstdint>
#include <optional>

namespace vaylo {

// The kind of a record's envelope. There is one.
enum class LogType : int {
    appMobile = 0,
};

// The kind of raw value `raw`: appMobile for 0, none for anything else.
constexpr std::optional<LogType> logTypeFromRawValue(std::int64_t raw) {
    return raw == 0 ? std::optional<LogType>(LogType::appMobile) : std::nullopt;
}

} // namespace vaylo
