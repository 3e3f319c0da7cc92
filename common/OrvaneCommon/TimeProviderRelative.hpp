#pragma once

#include "OrvaneCommon/TimeProvider.hpp"

#include <memory>

namespace platform {
class Clock;
}

namespace orvane {

// A relative clock: the platform's monotonic seconds (since boot, or since the
// simulated world began). It never goes back when the wall clock is changed.
class TimeProviderRelative final : public TimeProvider {
public:
    TimeProviderRelative();
    explicit TimeProviderRelative(std::shared_ptr<const platform::Clock> clock);
    double getTime() const override;

private:
    std::shared_ptr<const platform::Clock> clock_;
};

} // namespace orvane
