/*
 * Reports wall-clock seconds by asking the platform clock at each call; the default constructor
 * takes the installed services' clock once.
 */
#include "OrvaneCommon/TimeProviderAbsolute.hpp"

#include "platform/Clock.hpp"
#include "platform/Platform.hpp"

namespace orvane {

TimeProviderAbsolute::TimeProviderAbsolute() : TimeProviderAbsolute(platform::services()->clock) {}

TimeProviderAbsolute::TimeProviderAbsolute(std::shared_ptr<const platform::Clock> clock) : clock_(std::move(clock)) {}

double TimeProviderAbsolute::getTime() const {
    return clock_->now();
}

} // namespace orvane
