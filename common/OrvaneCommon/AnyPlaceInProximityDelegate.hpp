#pragma once

#include "OrvaneCommon/AnyWrapper.hpp"
#include "OrvaneCommon/PlaceInProximityDelegate.hpp"

namespace orvane {

// Holds a place-in-proximity delegate and forwards each call to it unchanged, on the caller's
// thread. Equality and hashing: see AnyWrapper.
class AnyPlaceInProximityDelegate final : public PlaceInProximityDelegate, public AnyWrapper<PlaceInProximityDelegate> {
public:
    explicit AnyPlaceInProximityDelegate(std::shared_ptr<PlaceInProximityDelegate> delegate)
        : AnyWrapper(std::move(delegate)) {}

    void placesInProximity(const std::vector<PlacePtr>& places) override {
        if (wrapped_) wrapped_->placesInProximity(places);
    }
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyPlaceInProximityDelegate> : orvane::AnyWrapperHash<orvane::AnyPlaceInProximityDelegate> {};
