#pragma once

#include "OrvaneCommon/Place.hpp"

#include <vector>

namespace orvane {

class AnyDetectionManager; // common/OrvaneCommon/AnyDetectionManager.hpp

// Receives the places that a detection manager reports while it works in
// the background. The detection manager comes with every report, so a receiver
// fed by several of them can tell their reports apart (AnyDetectionManager
// compares and hashes by the detection manager it wraps). Adopters that keep
// or compare it include AnyDetectionManager.hpp.
class PlaceInProximityInBackgroundDelegate {
public:
    virtual ~PlaceInProximityInBackgroundDelegate() = default;
    // Called on the detection manager's thread (the main queue for beacon
    // detection). `places` is the detection manager's whole current report.
    virtual void placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                               const std::vector<PlacePtr>& places) = 0;
};

} // namespace orvane
