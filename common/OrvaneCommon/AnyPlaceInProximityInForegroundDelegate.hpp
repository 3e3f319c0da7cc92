#pragma once

#include "common/OrvaneCommon/PlaceInProximityInForegroundDelegate.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace orvane {

// Holds a foreground place-in-proximity delegate strongly and forwards each
// call to it unchanged.
//
// Two wrappers are equal, and hash alike, when they wrap the same object: the
// identity is the address of the wrapped object as a whole (its most-derived
// object), so wrappers made from different base pointers of one object are
// equal. A wrapper of another wrapper takes the inner wrapper as its object.
//
// A wrapper never changes after construction: copies may be kept, compared and
// hashed on any thread. Forwarding runs the wrapped call on the caller's thread.
class AnyPlaceInProximityInForegroundDelegate final : public PlaceInProximityInForegroundDelegate {
public:
    // REQUIRES: delegate is not null. (A wrapper of null forwards nothing and
    // equals only other wrappers of null.)
    explicit AnyPlaceInProximityInForegroundDelegate(std::shared_ptr<PlaceInProximityInForegroundDelegate> delegate)
        : delegate_(std::move(delegate)),
          identity_(delegate_ ? dynamic_cast<const void*>(delegate_.get()) : nullptr) {}

    void placesInProximityInForeground(const AnyDetectionManager& detectionManager,
                                       const std::vector<PlacePtr>& places) override {
        if (delegate_) {
            delegate_->placesInProximityInForeground(detectionManager, places);
        }
    }

    // The wrapped object.
    const std::shared_ptr<PlaceInProximityInForegroundDelegate>& get() const { return delegate_; }
    // The wrapped object's address: the wrapper's identity.
    const void* identity() const { return identity_; }

    friend bool operator==(const AnyPlaceInProximityInForegroundDelegate& a,
                           const AnyPlaceInProximityInForegroundDelegate& b) {
        return a.identity_ == b.identity_;
    }

private:
    std::shared_ptr<PlaceInProximityInForegroundDelegate> delegate_;
    const void* identity_;
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyPlaceInProximityInForegroundDelegate> {
    std::size_t operator()(const orvane::AnyPlaceInProximityInForegroundDelegate& wrapper) const noexcept {
        return std::hash<const void*>{}(wrapper.identity());
    }
};
