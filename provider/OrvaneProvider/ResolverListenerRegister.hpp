/*
 * Interface for adding and removing resolver delegates; PlaceContentResolverWithDelegate
 * implements it on its queue.
 */
#pragma once

#include "OrvaneProvider/AnyResolverDelegate.hpp"

namespace orvane {

// Takes resolver delegates.
class ResolverListenerRegister {
public:
    virtual ~ResolverListenerRegister() = default;
    virtual void registerResolverDelegate(const AnyResolverDelegate& delegate) = 0;
    virtual void unregisterResolverDelegate(const AnyResolverDelegate& delegate) = 0;
};

} // namespace orvane
