/*
 * Stamps contexts with wall-clock times in milliseconds read from the platform clock; both
 * timestamps come from nowMilliseconds, which yields 0 when no clock is set.
 */
#include "OrvaneProvider/context/model/BaseContext.hpp"

#include "OrvaneCommon/NumberUtils.hpp"
#include "platform/Clock.hpp"
#include "platform/Platform.hpp"

namespace orvane {

BaseContext::BaseContext() : lastUpdate_(nowMilliseconds()), startingDate_(nowMilliseconds()) {}

void BaseContext::updateLastUpdate() {
    lastUpdate_ = nowMilliseconds();
}

void BaseContext::changeStartingDate(std::int64_t startingDate) {
    startingDate_ = startingDate;
}

std::int64_t BaseContext::nowMilliseconds() {
    auto services = platform::services();
    if (!services || !services->clock) return 0;
    // A conversion that fails, through value_or(0), also yields 0.
    return NumberUtils::secondsToMilliseconds(services->clock->now()).value_or(0);
}

} // namespace orvane
