/*
 * Reports monotonic uptime seconds, read from the platform clock at each call; the default
 * constructor fetches the installed services' clock once, at construction.
 */
#include "OrvaneCommon/TimeProviderRelative.hpp"

#include "platform/Clock.hpp"
#include "platform/Platform.hpp"

namespace orvane {

TimeProviderRelative::TimeProviderRelative() : TimeProviderRelative(platform::services()->clock) {}

TimeProviderRelative::TimeProviderRelative(std::shared_ptr<const platform::Clock> clock) : clock_(std::move(clock)) {}

double TimeProviderRelative::getTime() const {
    return clock_->uptime();
}

} // namespace orvane
