#pragma once

#include "OrvaneCommon/AnyInProximityInForegroundDelegate.hpp"

namespace orvane {

// A place detector that hands the contents of the places in proximity to the
// foreground consumers registered with it.
class ForegroundPlaceDetectorDelegate {
public:
    virtual ~ForegroundPlaceDetectorDelegate() = default;
    // Adds the consumer; the adopter says whether duplicates are kept.
    virtual void registerInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) = 0;
    // Removes the first registered consumer equal to the given one (same
    // wrapped object); nothing when none is equal.
    virtual void unregisterInProximityInForeground(const AnyInProximityInForegroundDelegate& delegate) = 0;
};

} // namespace orvane
