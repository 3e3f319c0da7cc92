#pragma once

#include "OrvaneCommon/AnyPlaceInProximityInBackgroundDelegate.hpp"

namespace orvane {

// A detection manager that reports its background places to the delegates
// registered with it.
class PlaceInProximityDetectorInBackgroundDelegate {
public:
    virtual ~PlaceInProximityDetectorInBackgroundDelegate() = default;
    // Adds the delegate to those told of each background report; the adopter says
    // whether duplicates are kept and on which thread it may be called.
    virtual void registerPlaceInProximityInBackground(const AnyPlaceInProximityInBackgroundDelegate& delegate) = 0;
};

} // namespace orvane
