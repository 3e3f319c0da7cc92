#pragma once

#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameter.hpp"
#include "OrvaneActions/inappaction/enums/InAppActionStatus.hpp"

namespace orvane {

// The steps of one update of a place's state.
class InAppActionConditionsUpdater {
public:
    virtual ~InAppActionConditionsUpdater() = default;
    virtual bool isConditionValid(const InAppActionConditionsParameter& parameter) = 0;
    virtual bool isReadyForAction(const InAppActionConditionsParameter& parameter) = 0;
    // The new reset time, seconds since 1970.
    virtual double updateMaxTimeBeforeActionDoneReset(const InAppActionConditionsParameter& parameter) = 0;
    virtual InAppActionStatus updateInAppActionStatus(const InAppActionConditionsParameter& parameter) = 0;
};

} // namespace orvane
