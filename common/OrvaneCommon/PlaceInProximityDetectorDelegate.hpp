#pragma once

#include "OrvaneCommon/AnyPlaceInProximityDelegate.hpp"

namespace orvane {

// A detector that hands every list of places in proximity to the delegates
// registered with it.
class PlaceInProximityDetectorDelegate {
public:
    virtual ~PlaceInProximityDetectorDelegate() = default;
    // Adds the delegate to those told of each list; the adopter says whether
    // duplicates are kept and on which thread it may be called.
    virtual void registerPlaceInProximity(const AnyPlaceInProximityDelegate& delegate) = 0;
};

} // namespace orvane
