/*
 * Implements the base update: each step writes its result into the parameter before the next step
 * runs, so later steps read this update's condition and status. The status step traces a done
 * place and compares the reset time stored by the previous update with the time provider's clock.
 */
#include "OrvaneActions/inappaction/conditions/InAppActionConditionsDefault.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/NumberUtils.hpp"
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

namespace orvane {
namespace {

constexpr const char* kLogSource = "actions/OrvaneActions/inappaction/conditions/InAppActionConditionsDefault";
// The line the status trace has always been written under.
constexpr int kStatusTraceLine = 63;

} // namespace

InAppActionConditionsDefault::InAppActionConditionsDefault(double maxTimeBeforeReset)
    : maxTimeBeforeReset_(maxTimeBeforeReset), timeProvider_(std::make_shared<TimeProviderAbsolute>()) {}

void InAppActionConditionsDefault::updateInAppActionConditionsParameter(
    const std::shared_ptr<InAppActionConditionsParameter>& parameter) {
    // A null parameter is ignored, and none of its fields change.
    if (parameter) updateSteps(*parameter);
}

void InAppActionConditionsDefault::updateSteps(InAppActionConditionsParameter& parameter) {
    parameter.isConditionValid = isConditionValid(parameter);
    parameter.inAppActionStatus = updateInAppActionStatus(parameter);
    // Reads the status just written, so a place that left done on this update is ready at once if
    // its condition holds.
    parameter.isReadyForAction = isReadyForAction(parameter);
    // Moves the reset time forward on every update, whatever the status, so a done place whose
    // condition holds leaves done only when two updates are more than maxTimeBeforeReset apart.
    parameter.maxTimeBeforeActionDoneReset = updateMaxTimeBeforeActionDoneReset(parameter);
}

bool InAppActionConditionsDefault::isReadyForAction(const InAppActionConditionsParameter& parameter) {
    return parameter.inAppActionStatus == InAppActionStatus::waitingForAction && parameter.isConditionValid;
}

double InAppActionConditionsDefault::updateMaxTimeBeforeActionDoneReset(const InAppActionConditionsParameter&) {
    return timeProvider_->getTime() + maxTimeBeforeReset_;
}

InAppActionStatus InAppActionConditionsDefault::updateInAppActionStatus(
    const InAppActionConditionsParameter& parameter) {
    if (parameter.inAppActionStatus != InAppActionStatus::done) return parameter.inAppActionStatus;
    const double now = timeProvider_->getTime();
    GlobalLogger::shared().debug(
        [&] {
            return LogItems{parameter.placeInAppAction ? parameter.placeInAppAction->getUniqId() : std::string(),
                            " ",
                            "Status: DONE - isConditionValid: ",
                            parameter.isConditionValid ? "true" : "false",
                            "- time remaining before switching to WAITING_FOR_ACTION: ",
                            NumberUtils::doubleText(parameter.maxTimeBeforeActionDoneReset - now)};
        },
        kLogSource, "updateInAppActionStatus(_:)", kStatusTraceLine);
    // Uses the condition written earlier in this update, so a failed condition frees a done place
    // at once.
    if (!parameter.isConditionValid) return InAppActionStatus::waitingForAction;
    // Example: a stored reset time of 1060 with now at 1061 gives waitingForAction, while at 1059
    // the place stays done.
    return parameter.maxTimeBeforeActionDoneReset < now ? InAppActionStatus::waitingForAction : InAppActionStatus::done;
}

void InAppActionConditionsDefault::updateParameters(std::shared_ptr<InAppActionConditionsParameters> parameters) {
    // Example: a value of 90000 milliseconds becomes 90 seconds, while a null object or an absent
    // value keeps the current time.
    if (!parameters || !parameters->maxTimeBeforeReset) return;
    maxTimeBeforeReset_ = static_cast<double>(*parameters->maxTimeBeforeReset) / 1000.0;
}

} // namespace orvane
