#pragma once

#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameter.hpp"

#include <memory>
#include <string>

namespace orvane {

// What the conditions cache needs of a conditions strategy.
class InAppActionConditions {
public:
    virtual ~InAppActionConditions() = default;
    // The key the strategy is registered under.
    virtual std::string getConditionsKey() const = 0;
    // The namespace that qualifies the parameter class name.
    virtual std::string getApplicationNamespace() const = 0;
    // The simple name of the parameter class the strategy works on.
    virtual std::string getInAppActionParameterClass() const = 0;
    // One update of a place's state.
    virtual void updateInAppActionConditionsParameter(
        const std::shared_ptr<InAppActionConditionsParameter>& parameter) = 0;
};

} // namespace orvane
