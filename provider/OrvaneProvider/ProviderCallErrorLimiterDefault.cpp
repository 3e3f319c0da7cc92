/*
 * Implements back-off driven by a table. countError_ counts errors, addError moves
 * currentPosition_ forward through the table rows and sets nextTimeToCallProvider_ from the clock,
 * and a success or a reset sets all three back to 0.
 */
#include "OrvaneProvider/ProviderCallErrorLimiterDefault.hpp"

#include "OrvaneCommon/TimeProviderAbsolute.hpp"

namespace orvane {

ProviderCallErrorLimiterDefault::ProviderCallErrorLimiterDefault()
    : ProviderCallErrorLimiterDefault(std::make_shared<TimeProviderAbsolute>()) {}

// A null clock is replaced with the absolute clock, so timeProvider_ is never null.
ProviderCallErrorLimiterDefault::ProviderCallErrorLimiterDefault(std::shared_ptr<TimeProvider> timeProvider)
    : providerErrorLimiters_{
          {0, 5}, {2, 31}, {3, 152}, {5, 606}, {8, 2200}, {9, 3600},
      },
      timeProvider_(timeProvider ? std::move(timeProvider) : std::make_shared<TimeProviderAbsolute>()) {}

double ProviderCallErrorLimiterDefault::getWaitingTime() {
    // When the limiter is free, next time is 0 and the result is the negative clock value, which
    // callers read as "may call now".
    return nextTimeToCallProvider_ - timeProvider_->getTime();
}

void ProviderCallErrorLimiterDefault::reset() {
    currentPosition_ = 0;
    countError_ = 0;
    nextTimeToCallProvider_ = 0;
}

void ProviderCallErrorLimiterDefault::addSuccess() {
    reset();
}

void ProviderCallErrorLimiterDefault::addError() {
    countError_ += 1;
    // The position is clamped because the public setter accepts any value.
    const auto last = static_cast<std::int64_t>(providerErrorLimiters_.size()) - 1;
    auto position = currentPosition_;
    if (position < 0) position = 0;
    if (position > last) position = last;
    // Example: after 2 errors the position is 1 (row {2, 31}). On the third error the count of 3
    // reaches row 2's minimum of 3 and the position moves to 2. Row 3 needs 5, so the walk stops
    // and calls are held for 152 s.
    while (position < last &&
           countError_ >= providerErrorLimiters_[static_cast<std::size_t>(position + 1)].minErrorNumbers) {
        position += 1;
    }
    currentPosition_ = position;
    nextTimeToCallProvider_ =
        timeProvider_->getTime() + providerErrorLimiters_[static_cast<std::size_t>(position)].timeWaitingBeforeCall;
}

} // namespace orvane
