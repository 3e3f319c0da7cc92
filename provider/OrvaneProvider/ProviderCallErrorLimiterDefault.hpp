#pragma once

#include "OrvaneCommon/TimeProvider.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiter.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

// Backs off along a fixed table after counted errors: the n-th error in a
// row holds calls back for 5 s (n = 1), 31 s (2), 152 s (3, 4), 606 s (5 to
// 7), 2200 s (8) and 3600 s (9 and later). A success or a reset frees it.
// Not thread-safe (see ProviderCallErrorLimiter).
class ProviderCallErrorLimiterDefault final : public ProviderCallErrorLimiter {
public:
    // One row of the back-off table: from `minErrorNumbers` errors on, wait
    // `timeWaitingBeforeCall` seconds after an error.
    class ProviderErrorLimiter {
    public:
        ProviderErrorLimiter(std::int64_t minErrorNumbers, double timeWaitingBeforeCall)
            : minErrorNumbers(minErrorNumbers), timeWaitingBeforeCall(timeWaitingBeforeCall) {}
        std::int64_t minErrorNumbers;
        double timeWaitingBeforeCall;
    };

    // On the wall clock.
    ProviderCallErrorLimiterDefault();
    // On the given clock (null: the wall clock).
    explicit ProviderCallErrorLimiterDefault(std::shared_ptr<TimeProvider> timeProvider);

    std::int64_t getCurrentPosition() const { return currentPosition_; }
    void setCurrentPosition(std::int64_t value) { currentPosition_ = value; }
    std::int64_t getCountError() const { return countError_; }
    void setCountError(std::int64_t value) { countError_ = value; }
    double getNextTimeToCallProvider() const { return nextTimeToCallProvider_; }
    void setNextTimeToCallProvider(double value) { nextTimeToCallProvider_ = value; }
    const std::vector<ProviderErrorLimiter>& getProviderErrorLimiters() const { return providerErrorLimiters_; }

    // nextTimeToCallProvider minus the clock's time: positive while calls are
    // held back; when free (next time 0), the negative of the clock value.
    double getWaitingTime() override;
    // Position, count and next time all become 0.
    void reset() override;
    // The same as reset().
    void addSuccess() override;
    // Counts the error, moves down the table while the count reaches the next
    // row (never back, never past the last row) and holds calls back for that
    // row's time from now.
    void addError() override;

private:
    std::int64_t currentPosition_ = 0;
    std::int64_t countError_ = 0;
    double nextTimeToCallProvider_ = 0;
    const std::vector<ProviderErrorLimiter> providerErrorLimiters_;
    std::shared_ptr<TimeProvider> timeProvider_;
};

} // namespace orvane
