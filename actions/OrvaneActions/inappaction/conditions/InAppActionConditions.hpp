#pragma once

#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameter.hpp"

#include <memory>
#include <string>

namespace orvane {

// What the conditions cache needs of a conditions strategy. The cache reads
// the key, the namespace and the parameter class once, when the strategy is
// registered, under no lock of the kit. Two calls run under the cache's lock:
// updateInAppActionConditionsParameter(), so that an action the host
// finishes meanwhile is not lost, and the settings a strategy takes from
// InAppActionManager::updateParameters (InAppActionConditionsDefault's
// updateParameters()), so that no update sees them half changed. Neither may
// wait for another thread that calls the cache or the in-app manager.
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
