#pragma once

#include "OrvaneCommon/AnyPlaceInProximityInForegroundDelegate.hpp"

namespace orvane {

// A detection manager that reports its foreground places to the delegates
// registered with it.
class PlaceInProximityDetectorInForegroundDelegate {
public:
    virtual ~PlaceInProximityDetectorInForegroundDelegate() = default;
    // Adds the delegate to those told of each foreground report; the adopter says
    // whether duplicates are kept and on which thread it may be called.
    virtual void registerPlaceInProximityInForeground(const AnyPlaceInProximityInForegroundDelegate& delegate) = 0;
};

} // namespace orvane
