/*
 * Gives the "<=" strategy its in-proximity test; the counting and the condition's hysteresis stay
 * in the "=" strategy.
 */
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsInferior.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/conditions/InAppActionConditionsInferior";
// The line this trace has always been written under.
constexpr int kInferiorTraceLine = 28;

} // namespace

bool InAppActionConditionsInferior::isInProximityForAction(const PlaceInAppAction& placeInAppAction) {
    GlobalLogger::shared().debug([&] { return proximityItems(placeInAppAction); }, kLogSource,
                                 "isInProximityForAction(_:)", kInferiorTraceLine);
    const std::int64_t current = placeInAppAction.getPlaceProximity();
    const std::int64_t desired = placeInAppAction.getActionProximity();
    if (desired == 0) return false;
    // Each desired class accepts the current classes from 1 up to itself, so desired 2 accepts 1
    // or 2 but rejects 3.
    if (desired == 1) return current == 1;
    if (desired == 2) return current == 1 || current == 2;
    // Any desired class above 2 accepts 1 to 3, and a current 0 or a value outside 1 to 3 always
    // fails.
    return current >= 1 && current <= 3;
}

} // namespace orvane
