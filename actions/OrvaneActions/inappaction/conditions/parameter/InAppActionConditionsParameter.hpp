#pragma once

#include "OrvaneActions/inappaction/enums/InAppActionStatus.hpp"
#include "OrvaneActions/model/PlaceInAppAction.hpp"

#include <atomic>
#include <memory>
#include <string_view>

namespace orvane {

// The state of one place's in-app action, updated by its conditions strategy
// at every foreground update, on the in-app action manager's delivery. The
// status is also written by the host's thread (an action it finished), so it
// is atomic; the other fields belong to the delivery.
class InAppActionConditionsParameter {
public:
    static constexpr const char* kClassName = "InAppActionConditionsParameter";

    explicit InAppActionConditionsParameter(std::shared_ptr<PlaceInAppAction> placeInAppAction)
        : placeInAppAction(std::move(placeInAppAction)) {}
    virtual ~InAppActionConditionsParameter() = default;

    // The class's name qualified by its library's namespace
    // ("OrvaneActions.InAppActionConditionsParameter"); a subclass gives its own,
    // a text that lives as long as the program (a literal).
    virtual std::string_view qualifiedClassName() const { return "OrvaneActions.InAppActionConditionsParameter"; }

    void actionIsInProgress() { inAppActionStatus = InAppActionStatus::inProgress; }
    void actionIsDone() { inAppActionStatus = InAppActionStatus::done; }

    // The place may be offered to the host now.
    bool isReadyForAction = false;
    // The strategy's condition at the last update.
    bool isConditionValid = false;
    // Seconds since 1970: a done place returns to waitingForAction when an
    // update finds this time passed.
    double maxTimeBeforeActionDoneReset = 0;
    std::atomic<InAppActionStatus> inAppActionStatus{InAppActionStatus::waitingForAction};
    std::shared_ptr<PlaceInAppAction> placeInAppAction;
};

} // namespace orvane
