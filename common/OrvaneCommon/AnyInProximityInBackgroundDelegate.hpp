#pragma once

#include "OrvaneCommon/AnyWrapper.hpp"
#include "OrvaneCommon/InProximityInBackgroundDelegate.hpp"

namespace orvane {

// Holds a background content consumer and forwards each call to it unchanged, on the caller's
// thread. Equality and hashing: see AnyWrapper.
class AnyInProximityInBackgroundDelegate final : public InProximityInBackgroundDelegate,
                                                 public AnyWrapper<InProximityInBackgroundDelegate> {
public:
    explicit AnyInProximityInBackgroundDelegate(std::shared_ptr<InProximityInBackgroundDelegate> delegate)
        : AnyWrapper(std::move(delegate)) {}

    void proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) override {
        if (wrapped_) wrapped_->proximityContentsInBackground(contents);
    }
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyInProximityInBackgroundDelegate>
    : orvane::AnyWrapperHash<orvane::AnyInProximityInBackgroundDelegate> {};
