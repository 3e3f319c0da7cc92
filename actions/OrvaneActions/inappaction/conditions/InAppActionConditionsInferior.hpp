#pragma once

#include "OrvaneActions/inappaction/conditions/InAppActionConditionsEqual.hpp"

namespace orvane {

// The strategy "<=": the current class is at or closer than the desired one (a desired 0 never).
class InAppActionConditionsInferior : public InAppActionConditionsEqual {
public:
    using InAppActionConditionsEqual::InAppActionConditionsEqual;

    std::string getConditionsKey() const override { return INFERIOR_CONDITIONS_KEY; }
    bool isInProximityForAction(const PlaceInAppAction& placeInAppAction) override;
};

} // namespace orvane
