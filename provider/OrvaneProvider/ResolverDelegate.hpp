#pragma once

#include "OrvaneProvider/model/ResolverInfo.hpp"

#include <cstdint>
#include <memory>

namespace orvane {

// Hears about resolutions. Called on the resolver's queue.
class ResolverDelegate {
public:
    virtual ~ResolverDelegate() = default;
    // The identity under which the delegate is registered (read once when it
    // is wrapped). The object's address unless overridden.
    virtual std::int64_t hashValue() const { return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(this)); }
    // A provider fetch was decided for the latest resolution, which has no
    // successful result yet.
    virtual void onResolvingInProgress() = 0;
    // The result of a resolution.
    virtual void onResolve(const std::shared_ptr<ResolverInfo>& resolverInfo) = 0;
};

} // namespace orvane
