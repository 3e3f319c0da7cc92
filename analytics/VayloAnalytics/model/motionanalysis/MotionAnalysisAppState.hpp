#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vaylo {

// The application's state during a period. JSON form and stored text: the
// raw value.
enum class MotionAnalysisAppState {
    unknown,    // "unknown"
    background, // "background"
    foreground, // "foreground"
};

// "unknown", "background" or "foreground".
std::string toRawValue(MotionAnalysisAppState state);

// The state whose raw value is exactly `rawValue` (case-sensitive); none for
// any other text.
std::optional<MotionAnalysisAppState> motionAnalysisAppStateFromRawValue(std::string_view rawValue);

} // namespace vaylo
