/*
 * The strategy "none", registered under its own key, works on the plain parameter class and leaves
 * every other step of the update to the base class.
 */
#pragma once

#include "OrvaneActions/inappaction/conditions/InAppActionConditionsDefault.hpp"

namespace orvane {

// The strategy "none": its condition always holds.
class InAppActionConditionsBasic : public InAppActionConditionsDefault {
public:
    static constexpr const char* kConditionsKey = "none";

    using InAppActionConditionsDefault::InAppActionConditionsDefault;

    std::string getConditionsKey() const override { return kConditionsKey; }
    std::string getInAppActionParameterClass() const override { return InAppActionConditionsParameter::kClassName; }
    // Since this is true on every update, a done place never leaves done through a failed
    // condition, only when its reset time has passed.
    bool isConditionValid(const InAppActionConditionsParameter&) override { return true; }
};

} // namespace orvane
