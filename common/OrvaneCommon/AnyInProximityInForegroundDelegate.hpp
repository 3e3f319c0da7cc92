#pragma once

#include "OrvaneCommon/AnyWrapper.hpp"
#include "OrvaneCommon/InProximityInForegroundDelegate.hpp"

namespace orvane {

// Holds a foreground content consumer and forwards each call to it unchanged, on the caller's
// thread. Equality and hashing: see AnyWrapper.
class AnyInProximityInForegroundDelegate final : public InProximityInForegroundDelegate,
                                                 public AnyWrapper<InProximityInForegroundDelegate> {
public:
    explicit AnyInProximityInForegroundDelegate(std::shared_ptr<InProximityInForegroundDelegate> delegate)
        : AnyWrapper(std::move(delegate)) {}

    void proximityContentsInForeground(const std::vector<PlaceContentPtr>& contents) override {
        if (wrapped_) wrapped_->proximityContentsInForeground(contents);
    }
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyInProximityInForegroundDelegate>
    : orvane::AnyWrapperHash<orvane::AnyInProximityInForegroundDelegate> {};
