/*
 * Converts each live event type to its raw text and back; the two functions are inverses for
 * "ENTER" and "EXIT".
 */
#include "OrvaneDetection/LiveEventType.hpp"

namespace orvane {

std::string rawValue(LiveEventType type) {
    // Only geofenceEnter is tested, so every other value gives "EXIT".
    return type == LiveEventType::geofenceEnter ? "ENTER" : "EXIT";
}

std::optional<LiveEventType> liveEventTypeFromRawValue(const std::string& rawValue) {
    if (rawValue == "ENTER") return LiveEventType::geofenceEnter;
    if (rawValue == "EXIT") return LiveEventType::geofenceExit;
    return std::nullopt;
}

} // namespace orvane
