#pragma once

#include "OrvaneActions/inappaction/conditions/parameter/InAppActionConditionsParameter.hpp"

#include <cstdint>

namespace orvane {

// The state of a place under a proximity strategy: the in-proximity result
// of the last update and how many updates in a row found the same result.
class InAppActionConditionsParameterProximity : public InAppActionConditionsParameter {
public:
    static constexpr const char* kClassName = "InAppActionConditionsParameterProximity";

    using InAppActionConditionsParameter::InAppActionConditionsParameter;

    std::string_view qualifiedClassName() const override {
        return "OrvaneActions.InAppActionConditionsParameterProximity";
    }

    void increaseCountSameProximity() { ++countSameProximity; }
    void countSameProximityReset() { countSameProximity = 0; }

    std::int64_t countSameProximity = 0;
    bool isInProximityForAction = false;
};

} // namespace orvane
