#pragma once

#include "OrvaneActions/inappaction/conditions/InAppActionConditionsEqual.hpp"

namespace orvane {

// The strategy ">=": the current class is at or beyond the desired one (a desired 0 never).
class InAppActionConditionsSuperior : public InAppActionConditionsEqual {
public:
    using InAppActionConditionsEqual::InAppActionConditionsEqual;

    std::string getConditionsKey() const override { return SUPERIOR_CONDITIONS_KEY; }
    bool isInProximityForAction(const PlaceInAppAction& placeInAppAction) override;
};

} // namespace orvane
