#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// The kind of a motion activity. Its raw value is the case name.
enum class MotionType { IN_VEHICLE, ON_BICYCLE, ON_FOOT, STILL, TILTING, UNKNOWN, WALKING, RUNNING };

// The raw value: "IN_VEHICLE", "ON_BICYCLE", "ON_FOOT", "STILL", "TILTING",
// "UNKNOWN", "WALKING" or "RUNNING".
std::string toRawValue(MotionType type);

// The type whose raw value is exactly `rawValue` (case-sensitive); none for
// any other text.
std::optional<MotionType> motionTypeFromRawValue(std::string_view rawValue);

} // namespace orvane
