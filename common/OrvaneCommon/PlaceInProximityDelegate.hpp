#pragma once

#include "OrvaneCommon/Place.hpp"

#include <vector>

namespace orvane {

// Receives every list of places in proximity that a detector produces, whatever
// the application state and without saying which detection manager saw them.
class PlaceInProximityDelegate {
public:
    virtual ~PlaceInProximityDelegate() = default;
    // Called on the detector's thread (the main queue for beacon detection).
    virtual void placesInProximity(const std::vector<PlacePtr>& places) = 0;
};

} // namespace orvane
