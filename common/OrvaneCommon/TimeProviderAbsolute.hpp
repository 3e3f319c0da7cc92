#pragma once

#include "OrvaneCommon/TimeProvider.hpp"

#include <memory>

namespace platform {
class Clock;
}

namespace orvane {

// The wall clock: seconds since 1970, from the platform's clock (the installed
// one unless a clock is given).
class TimeProviderAbsolute final : public TimeProvider {
public:
    TimeProviderAbsolute();
    explicit TimeProviderAbsolute(std::shared_ptr<const platform::Clock> clock);
    double getTime() const override;

private:
    std::shared_ptr<const platform::Clock> clock_;
};

} // namespace orvane
