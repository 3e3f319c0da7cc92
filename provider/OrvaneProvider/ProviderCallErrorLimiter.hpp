#pragma once

#include "OrvaneCommon/ResetDelegate.hpp"

namespace orvane {

// Decides how long the resolver must wait before it may call the content
// provider again after provider errors. reset() returns it to its free state.
// Not thread-safe: the resolver calls it from its own queue only.
class ProviderCallErrorLimiter : public ResetDelegate {
public:
    // A provider call succeeded.
    virtual void addSuccess() = 0;
    // A provider call failed in a way that counts (network errors do not).
    virtual void addError() = 0;
    // Seconds during which calls are still held back: greater than 0 means
    // wait that long; 0 or less means a call is allowed now.
    virtual double getWaitingTime() = 0;
};

} // namespace orvane
