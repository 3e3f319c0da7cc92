#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

namespace orvane {

// What every Any... wrapper shares: it holds the wrapped object strongly, and
// two wrappers of one type are equal, and hash alike, when they wrap the same
// object. The identity is the address of the wrapped object as a whole (its
// most-derived object), so wrappers made from different base pointers of one
// object are equal; a wrapper of another wrapper takes the inner wrapper as
// its object. A wrapper of null forwards nothing and equals only other
// wrappers of null.
//
// A wrapper never changes after construction: copies may be kept, compared and
// hashed on any thread.
template <typename Protocol>
class AnyWrapper {
public:
    explicit AnyWrapper(std::shared_ptr<Protocol> wrapped)
        : wrapped_(std::move(wrapped)), identity_(wrapped_ ? dynamic_cast<const void*>(wrapped_.get()) : nullptr) {}

    // The wrapped object.
    const std::shared_ptr<Protocol>& get() const { return wrapped_; }
    // The wrapped object's address: the wrapper's identity.
    const void* identity() const { return identity_; }

    bool operator==(const AnyWrapper& other) const { return identity_ == other.identity_; }

protected:
    std::shared_ptr<Protocol> wrapped_;

private:
    const void* identity_;
};

// std::hash of a wrapper: its identity's hash.
template <typename Wrapper>
struct AnyWrapperHash {
    std::size_t operator()(const Wrapper& wrapper) const noexcept {
        return std::hash<const void*>{}(wrapper.identity());
    }
};

} // namespace orvane
