#pragma once

#include "OrvaneProvider/AnyResolverDelegate.hpp"
#include "OrvaneProvider/ResolverDelegate.hpp"

#include <cstdint>
#include <memory>

namespace orvane {

// Forwards resolver callbacks to a delegate that it holds weakly, under that
// delegate's own hashValue: a wrapper of it equals any other wrapper of the
// delegate. The mergers register themselves on the resolver through it, so the
// resolver (which the merger holds) does not keep them alive in return. Once
// the delegate is gone the callbacks do nothing.
//
// Immutable; callbacks run on the caller's thread.
class WeakResolverDelegate final : public ResolverDelegate {
public:
    // REQUIRES: delegate is alive (its hashValue is read now).
    explicit WeakResolverDelegate(const std::shared_ptr<ResolverDelegate>& delegate);

    // An AnyResolverDelegate of a new WeakResolverDelegate of `delegate`.
    static AnyResolverDelegate wrap(const std::shared_ptr<ResolverDelegate>& delegate);

    std::int64_t hashValue() const override { return hashValue_; }
    void onResolvingInProgress() override;
    void onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) override;

private:
    const std::weak_ptr<ResolverDelegate> delegate_;
    const std::int64_t hashValue_;
};

} // namespace orvane
