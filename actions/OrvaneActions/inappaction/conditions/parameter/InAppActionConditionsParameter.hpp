#pragma once

#include "OrvaneActions/inappaction/enums/InAppActionStatus.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"

#include <memory>
#include <string>

namespace orvane {

// The state of one place's in-app action, updated by its conditions strategy
// at every foreground update. Used on the in-app action manager's thread.
class InAppActionConditionsParameter {
public:
    static constexpr const char* kClassName = "InAppActionConditionsParameter";

    explicit InAppActionConditionsParameter(std::shared_ptr<PlaceInAppAction> placeInAppAction)
        : placeInAppAction(std::move(placeInAppAction)) {}
    virtual ~InAppActionConditionsParameter() = default;

    // The class's name qualified by its library's namespace
    // ("OrvaneActions.InAppActionConditionsParameter"); a subclass gives its own.
    virtual std::string qualifiedClassName() const { return std::string("OrvaneActions.") + kClassName; }

    void actionIsInProgress() { inAppActionStatus = InAppActionStatus::inProgress; }
    void actionIsDone() { inAppActionStatus = InAppActionStatus::done; }

    // The place may be offered to the host now.
    bool isReadyForAction = false;
    // The strategy's condition at the last update.
    bool isConditionValid = false;
    // Seconds since 1970: a done place returns to waitingForAction when an
    // update finds this time passed.
    double maxTimeBeforeActionDoneReset = 0;
    InAppActionStatus inAppActionStatus = InAppActionStatus::waitingForAction;
    std::shared_ptr<PlaceInAppAction> placeInAppAction;
};

} // namespace orvane
