#pragma once

#include "OrvaneProvider/ProviderCallErrorLimiter.hpp"

namespace orvane {

// Never holds calls back: the waiting time is always 0. Thread-safe.
class ProviderCallErrorLimiterEmpty final : public ProviderCallErrorLimiter {
public:
    void addSuccess() override {}
    void addError() override {}
    double getWaitingTime() override { return 0; }
    void reset() override {}
};

} // namespace orvane
