#pragma once

#include <optional>
#include <string>

namespace orvane {

// The kind of a live event.
enum class LiveEventType { geofenceEnter, geofenceExit };

// "ENTER" or "EXIT".
std::string rawValue(LiveEventType type);

// The type whose raw value is exactly `rawValue` (case-sensitive); none for
// any other text. Thread-safe, stateless.
std::optional<LiveEventType> liveEventTypeFromRawValue(const std::string& rawValue);

} // namespace orvane
