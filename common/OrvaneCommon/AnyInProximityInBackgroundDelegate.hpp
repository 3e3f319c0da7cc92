#pragma once

#include "common/OrvaneCommon/InProximityInBackgroundDelegate.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace orvane {

// Holds a background content consumer strongly and forwards
// each call to it unchanged.
//
// Two wrappers are equal, and hash alike, when they wrap the same object: the
// identity is the address of the wrapped object as a whole (its most-derived
// object), so wrappers made from different base pointers of one object are
// equal. A wrapper of another wrapper takes the inner wrapper as its object.
//
// A wrapper never changes after construction: copies may be kept, compared and
// hashed on any thread. Forwarding runs the wrapped call on the caller's thread.
class AnyInProximityInBackgroundDelegate final : public InProximityInBackgroundDelegate {
public:
    // REQUIRES: delegate is not null. (A wrapper of null forwards nothing and
    // equals only other wrappers of null.)
    explicit AnyInProximityInBackgroundDelegate(std::shared_ptr<InProximityInBackgroundDelegate> delegate)
        : delegate_(std::move(delegate)),
          identity_(delegate_ ? dynamic_cast<const void*>(delegate_.get()) : nullptr) {}

    void proximityContentsInBackground(const std::vector<PlaceContentPtr>& contents) override {
        if (delegate_) {
            delegate_->proximityContentsInBackground(contents);
        }
    }

    // The wrapped object.
    const std::shared_ptr<InProximityInBackgroundDelegate>& get() const { return delegate_; }
    // The wrapped object's address: the wrapper's identity.
    const void* identity() const { return identity_; }

    friend bool operator==(const AnyInProximityInBackgroundDelegate& a,
                           const AnyInProximityInBackgroundDelegate& b) {
        return a.identity_ == b.identity_;
    }

private:
    std::shared_ptr<InProximityInBackgroundDelegate> delegate_;
    const void* identity_;
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyInProximityInBackgroundDelegate> {
    std::size_t operator()(const orvane::AnyInProximityInBackgroundDelegate& wrapper) const noexcept {
        return std::hash<const void*>{}(wrapper.identity());
    }
};
