#pragma once

#include "OrvaneCommon/AnyWrapper.hpp"
#include "OrvaneCommon/PlaceInProximityInBackgroundDelegate.hpp"

namespace orvane {

// Holds a background place-in-proximity delegate and forwards each call to it unchanged, on the caller's
// thread. Equality and hashing: see AnyWrapper.
class AnyPlaceInProximityInBackgroundDelegate final : public PlaceInProximityInBackgroundDelegate,
                                                      public AnyWrapper<PlaceInProximityInBackgroundDelegate> {
public:
    explicit AnyPlaceInProximityInBackgroundDelegate(std::shared_ptr<PlaceInProximityInBackgroundDelegate> delegate)
        : AnyWrapper(std::move(delegate)) {}

    void placesInProximityInBackground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override {
        if (wrapped_) wrapped_->placesInProximityInBackground(detectionManager, places);
    }
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyPlaceInProximityInBackgroundDelegate>
    : orvane::AnyWrapperHash<orvane::AnyPlaceInProximityInBackgroundDelegate> {};
