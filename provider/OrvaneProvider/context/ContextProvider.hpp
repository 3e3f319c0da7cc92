#pragma once

#include "OrvaneCommon/DataHolderUpdater.hpp"

#include <memory>

namespace orvane {

template <typename C>
class AnyContextDelegate;

// A source of contexts of type C. Equality and hashing as for
// ContextDelegate.
template <typename C>
class ContextProvider : public virtual DataHolderUpdater {
public:
    using MyContext = C;

    // Begin producing contexts.
    virtual void start() = 0;
    // Stop producing contexts.
    virtual void stop() = 0;
    // The latest context, or null.
    virtual std::shared_ptr<C> getLastContext() const = 0;
    // Whether the settings allow the provider to run.
    virtual bool isEnabled() const = 0;
    // Adds a listener.
    virtual void registerContextDelegate(const AnyContextDelegate<C>& delegate) = 0;
    // Removes the listeners.
    virtual void unregisterContextDelegates() = 0;
};

} // namespace orvane
