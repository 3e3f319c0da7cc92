/*
 * Maps the three application states to and from their raw texts. fromRawValue compares against
 * toRawValue, so the two directions cannot drift apart.
 */
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisAppState.hpp"

namespace vaylo {

std::string toRawValue(MotionAnalysisAppState state) {
    switch (state) {
    case MotionAnalysisAppState::unknown: return "unknown";
    case MotionAnalysisAppState::background: return "background";
    case MotionAnalysisAppState::foreground: return "foreground";
    }
    // Reached only for a value outside the three enumerators, such as one cast from an integer.
    return "unknown";
}

std::optional<MotionAnalysisAppState> motionAnalysisAppStateFromRawValue(std::string_view rawValue) {
    for (const auto state :
         {MotionAnalysisAppState::unknown, MotionAnalysisAppState::background, MotionAnalysisAppState::foreground}) {
        if (rawValue == toRawValue(state)) return state;
    }
    return std::nullopt;
}

} // namespace vaylo
