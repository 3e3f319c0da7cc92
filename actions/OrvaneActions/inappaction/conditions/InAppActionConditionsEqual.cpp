/*
 * Implements the "=" strategy and the counting that ">=" and "<=" share. Each update first tests
 * whether the place is in proximity and counts how many updates in a row gave the same result,
 * then runs the base steps, whose condition step reads that count. Only proximity parameters are
 * counted, and any other parameter gets a false condition.
 */
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsEqual.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/conditions/InAppActionConditionsEqual";
// The lines these traces have always been written under.
constexpr int kProximityTraceLine = 34;
constexpr int kConditionTraceLine = 54;

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// Every proximity strategy starts with the fixed reset time of kMaxTimeBeforeReset seconds, which
// updateParameters can change later.
InAppActionConditionsEqual::InAppActionConditionsEqual(std::int64_t maxCountProximityToReset,
                                                       std::int64_t maxCountProximityBeforeAction)
    : InAppActionConditionsDefault(kMaxTimeBeforeReset),
      maxCountProximityToReset_(maxCountProximityToReset),
      maxCountProximityBeforeAction_(maxCountProximityBeforeAction) {}

std::vector<std::string> InAppActionConditionsEqual::proximityItems(const PlaceInAppAction& placeInAppAction) {
    return LogItems{placeInAppAction.getPlaceId(),
                    " - currentProx: ",
                    std::to_string(placeInAppAction.getPlaceProximity()),
                    " ",
                    "- desiredProx: ",
                    std::to_string(placeInAppAction.getActionProximity())};
}

bool InAppActionConditionsEqual::isInProximityForAction(const PlaceInAppAction& placeInAppAction) {
    GlobalLogger::shared().debug([&] { return proximityItems(placeInAppAction); }, kLogSource,
                                 "isInProximityForAction(_:)", kProximityTraceLine);
    // Equality only; the subclasses replace this test with range checks.
    return static_cast<std::int64_t>(placeInAppAction.getPlaceProximity()) == placeInAppAction.getActionProximity();
}

bool InAppActionConditionsEqual::updateInProximityForAction(InAppActionConditionsParameter& parameter) {
    auto* proximity = dynamic_cast<InAppActionConditionsParameterProximity*>(&parameter);
    // A plain parameter, or one with no content, keeps its counter and its stored result
    // unchanged.
    if (!proximity || !proximity->placeInAppAction) return false;
    const bool inProximity = isInProximityForAction(*proximity->placeInAppAction);
    // The counter counts repeats after a change: the first update after a switch sets it to 0, and
    // the next matching update sets it to 1.
    if (inProximity == proximity->isInProximityForAction) {
        ++proximity->countSameProximity;
    } else {
        proximity->countSameProximity = 0;
    }
    proximity->isInProximityForAction = inProximity;
    return inProximity;
}

void InAppActionConditionsEqual::updateInAppActionConditionsParameter(
    const std::shared_ptr<InAppActionConditionsParameter>& parameter) {
    if (!parameter) return;
    // Must run before the base steps, because the condition step reads the counter and the result
    // stored here.
    updateInProximityForAction(*parameter);
    updateSteps(*parameter);
}

bool InAppActionConditionsEqual::isConditionValid(const InAppActionConditionsParameter& parameter) {
    const auto* proximity = dynamic_cast<const InAppActionConditionsParameterProximity*>(&parameter);
    if (!proximity) return false;
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{proximity->placeInAppAction ? proximity->placeInAppAction->getPlaceId() : std::string(),
                            ": ",
                            std::string("isConditionValid: ") + boolText(proximity->isConditionValid),
                            " - ",
                            "countSameProx: " + std::to_string(proximity->countSameProximity),
                            " - ",
                            "maxCountProxToReset: " + std::to_string(maxCountProximityToReset_),
                            " - ",
                            "maxCountProximityBeforeAction: " + std::to_string(maxCountProximityBeforeAction_),
                            ") ",
                            std::string("isInProximityForActions: ") + boolText(proximity->isInProximityForAction)};
        },
        kLogSource, "isConditionValid(_:)", kConditionTraceLine);
    // The limit depends on the condition from the previous update, which is still stored at this
    // point: a valid condition waits on maxCountProximityToReset and an invalid one on
    // maxCountProximityBeforeAction.
    const std::int64_t limit = proximity->isConditionValid ? maxCountProximityToReset_ : maxCountProximityBeforeAction_;
    // Example: with the condition invalid and a limit of 2, in-proximity results at counts 0, 1
    // and 2 leave it invalid.
    if (proximity->countSameProximity <= limit) return proximity->isConditionValid;
    // Continuing the example: at count 3 the condition takes the in-proximity result and becomes
    // true, so the fourth agreeing update switches it.
    return proximity->isInProximityForAction;
}

} // namespace orvane
