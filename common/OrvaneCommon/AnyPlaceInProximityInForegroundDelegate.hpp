#pragma once

#include "OrvaneCommon/AnyWrapper.hpp"
#include "OrvaneCommon/PlaceInProximityInForegroundDelegate.hpp"

namespace orvane {

// Holds a foreground place-in-proximity delegate and forwards each call to it unchanged, on the caller's
// thread. Equality and hashing: see AnyWrapper.
class AnyPlaceInProximityInForegroundDelegate final : public PlaceInProximityInForegroundDelegate,
                                                      public AnyWrapper<PlaceInProximityInForegroundDelegate> {
public:
    explicit AnyPlaceInProximityInForegroundDelegate(std::shared_ptr<PlaceInProximityInForegroundDelegate> delegate)
        : AnyWrapper(std::move(delegate)) {}

    void placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override {
        if (wrapped_) wrapped_->placesInProximityInForeground(detectionManager, places);
    }
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyPlaceInProximityInForegroundDelegate>
    : orvane::AnyWrapperHash<orvane::AnyPlaceInProximityInForegroundDelegate> {};
