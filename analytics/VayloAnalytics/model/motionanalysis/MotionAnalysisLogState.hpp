#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vaylo {

// The state of the open motion-analysis log. JSON form and stored text: the
// raw value.
enum class MotionAnalysisLogState {
    unlocatedState, // "unlocated": opened without a location
    locatedState,   // "located": holds one location
    staticState,    // "static": the device stays around one place
    dynamicState,   // "dynamic": the device moves
};

// "unlocated", "located", "static" or "dynamic".
std::string toRawValue(MotionAnalysisLogState state);

// The state whose raw value is exactly `rawValue` (case-sensitive); none for
// any other text.
std::optional<MotionAnalysisLogState> motionAnalysisLogStateFromRawValue(std::string_view rawValue);

} // namespace vaylo
