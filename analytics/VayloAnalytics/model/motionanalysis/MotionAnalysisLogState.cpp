/*
 * Maps the four log states to their stored text and back. The reverse lookup compares against
 * toRawValue itself, so the two directions cannot disagree.
 */
#include "VayloAnalytics/model/motionanalysis/MotionAnalysisLogState.hpp"

namespace vaylo {

std::string toRawValue(MotionAnalysisLogState state) {
    switch (state) {
    case MotionAnalysisLogState::unlocatedState: return "unlocated";
    case MotionAnalysisLogState::locatedState: return "located";
    case MotionAnalysisLogState::staticState: return "static";
    case MotionAnalysisLogState::dynamicState: return "dynamic";
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer; it
    // is answered as "unlocated".
    return "unlocated";
}

std::optional<MotionAnalysisLogState> motionAnalysisLogStateFromRawValue(std::string_view rawValue) {
    for (const auto state : {MotionAnalysisLogState::unlocatedState, MotionAnalysisLogState::locatedState,
                             MotionAnalysisLogState::staticState, MotionAnalysisLogState::dynamicState}) {
        if (rawValue == toRawValue(state)) return state;
    }
    return std::nullopt;
}

} // namespace vaylo
