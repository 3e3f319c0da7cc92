/*
 * Gives the ">=" strategy its in-proximity test; the counting and the condition's hysteresis stay
 * in the "=" strategy.
 */
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsSuperior.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/conditions/InAppActionConditionsSuperior";
// The line this trace has always been written under.
constexpr int kSuperiorTraceLine = 28;

} // namespace

bool InAppActionConditionsSuperior::isInProximityForAction(const PlaceInAppAction& placeInAppAction) {
    GlobalLogger::shared().debug([&] { return proximityItems(placeInAppAction); }, kLogSource,
                                 "isInProximityForAction(_:)", kSuperiorTraceLine);
    const std::int64_t current = placeInAppAction.getPlaceProximity();
    const std::int64_t desired = placeInAppAction.getActionProximity();
    if (desired == 0) return false;
    // Desired 1 accepts any current class from 1 to 3, and desired 2 accepts 2 or 3.
    if (desired == 1) return current >= 1 && current <= 3;
    if (desired == 2) return current == 2 || current == 3;
    // Any desired class above 2 accepts only current 3, and a current 0 fails for every desired
    // value.
    return current == 3;
}

} // namespace orvane
