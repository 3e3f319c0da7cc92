#pragma once

#include "OrvaneCommon/AnyInProximityInBackgroundDelegate.hpp"

namespace orvane {

// A place detector that hands the contents of the places in proximity to the
// background consumers registered with it.
class BackgroundPlaceDetectorDelegate {
public:
    virtual ~BackgroundPlaceDetectorDelegate() = default;
    // Adds the consumer; the adopter says whether duplicates are kept.
    virtual void registerInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) = 0;
    // Removes the first registered consumer equal to the given one (same
    // wrapped object); nothing when none is equal.
    virtual void unregisterInProximityInBackground(const AnyInProximityInBackgroundDelegate& delegate) = 0;
};

} // namespace orvane
