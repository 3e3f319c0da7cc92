#pragma once

#include "OrvaneProvider/ResolverDelegate.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvane {

// A registered resolver delegate. Holds the delegate strongly and forwards
// each call unchanged. Two wrappers are equal exactly when the hashValues
// read from their delegates at wrapping time are equal. Immutable; copies
// share the delegate.
class AnyResolverDelegate final : public ResolverDelegate {
public:
    // Reads the delegate's hashValue() once. A null delegate gives a wrapper
    // with hashValue 0 that forwards nothing.
    explicit AnyResolverDelegate(std::shared_ptr<ResolverDelegate> delegate);

    std::int64_t hashValue() const override { return hashValue_; }
    void onResolvingInProgress() override;
    void onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) override;

    friend bool operator==(const AnyResolverDelegate& a, const AnyResolverDelegate& b) {
        return a.hashValue_ == b.hashValue_;
    }

private:
    std::int64_t hashValue_;
    std::function<void()> onResolvingInProgress_;
    std::function<void(const std::shared_ptr<ResolverInfo>&)> onResolve_;
};

} // namespace orvane

template <>
struct std::hash<orvane::AnyResolverDelegate> {
    std::size_t operator()(const orvane::AnyResolverDelegate& delegate) const noexcept {
        return std::hash<std::int64_t>{}(delegate.hashValue());
    }
};
