#pragma once

#include "OrvaneProvider/context/ContextDelegate.hpp"
#include "OrvaneProvider/context/ContextIdentity.hpp"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>

namespace orvane {

// A context listener of any type, as lists and notifications hold it. Each
// call is forwarded unchanged to the wrapped listener. Two wrappers are equal
// when their listeners are of the same type and equal under that type's own
// equality (identity for most types); the hash is the listener's.
// Immutable; copies share the listener. Calls run on the caller's thread.
template <typename C>
class AnyContextDelegate final : public ContextDelegate<C> {
public:
    // Holds `base` strongly for the wrapper's whole life.
    template <std::derived_from<ContextDelegate<C>> T>
    explicit AnyContextDelegate(std::shared_ptr<T> base) : AnyContextDelegate(base, true) {}

    // Holds `base` weakly: once it is gone, calls do nothing. For a listener
    // that itself owns the provider it listens to.
    template <std::derived_from<ContextDelegate<C>> T>
    static AnyContextDelegate weak(const std::shared_ptr<T>& base) {
        return AnyContextDelegate(base, false);
    }

    void onContextUpdate(const AnyContextProvider<C>& contextProvider, const std::shared_ptr<C>& context,
                         bool isNewState) override {
        if (onContextUpdate_) onContextUpdate_(contextProvider, context, isNewState);
    }

    std::size_t hashValue() const { return base_.hash(); }

    friend bool operator==(const AnyContextDelegate& a, const AnyContextDelegate& b) { return a.base_ == b.base_; }

private:
    template <typename T>
    AnyContextDelegate(const std::shared_ptr<T>& base, bool holdStrongly)
        : base_(ContextIdentity<ContextDelegate<C>>::of(base, holdStrongly)) {
        if (!base) return;
        if (holdStrongly) {
            onContextUpdate_ = [base](const AnyContextProvider<C>& provider, const std::shared_ptr<C>& context,
                                      bool isNewState) { base->onContextUpdate(provider, context, isNewState); };
        } else {
            onContextUpdate_ = [weak = std::weak_ptr<T>(base)](const AnyContextProvider<C>& provider,
                                                               const std::shared_ptr<C>& context, bool isNewState) {
                if (auto listener = weak.lock()) listener->onContextUpdate(provider, context, isNewState);
            };
        }
    }

    std::function<void(const AnyContextProvider<C>&, const std::shared_ptr<C>&, bool)> onContextUpdate_;
    ContextIdentity<ContextDelegate<C>> base_;
};

} // namespace orvane

template <typename C>
struct std::hash<orvane::AnyContextDelegate<C>> {
    std::size_t operator()(const orvane::AnyContextDelegate<C>& delegate) const noexcept {
        return delegate.hashValue();
    }
};
