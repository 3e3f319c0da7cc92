/*
 * Checks the error back-off limiter, its no-op variant and the fetch id generator against a clock
 * the test sets by hand. The default limiter turns each error in a row into a wait counted from
 * the time of that error. The wait climbs a table of rows and stays on the last row. A success or
 * a reset frees the limiter again. Fetch ids join the clock value and a counter that the generator
 * keeps when the clock value changes.
 */
#include "ProviderTestSupport.hpp"

#include "platform/sim/World.hpp"
#include "OrvaneProvider/FetchIdGenerator.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterDefault.hpp"
#include "OrvaneProvider/ProviderCallErrorLimiterEmpty.hpp"
#include "OrvaneProvider/model/PlaceCacheInfo.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::FetchIdGenerator;
using orvane::ProviderCallErrorLimiterDefault;
using providertest::ManualTime;

TEST(ProviderCallErrorLimiterTest, FreeLimiterAnswersTheNegativeClock) {
    auto time = std::make_shared<ManualTime>();
    time->time = 1000;
    ProviderCallErrorLimiterDefault limiter(time);
    // With no error the next allowed call time is 0, so the wait is 0 - 1000 = -1000; a negative
    // wait means a call may go now.
    EXPECT_EQ(limiter.getWaitingTime(), -1000);
}

TEST(ProviderCallErrorLimiterTest, ErrorsInARowFollowTheBackOffTable) {
    auto time = std::make_shared<ManualTime>();
    time->time = 500;
    ProviderCallErrorLimiterDefault limiter(time);
    // Error n waits this long; row = the table row it lands on.
    const std::vector<std::pair<double, std::int64_t>> expected{
        {5, 0}, {31, 1}, {152, 2}, {152, 2}, {606, 3}, {606, 3}, {606, 3}, {2200, 4}, {3600, 5}, {3600, 5}, {3600, 5}};
    // Rows 0, 1 and 4 take one error each, row 2 takes two and row 3 takes three; from the ninth
    // error on, the limiter stays on row 5 at 3600.
    for (std::size_t n = 0; n < expected.size(); ++n) {
        time->time += 10000; // the clock moves between errors; the wait counts from the error
        limiter.addError();
        EXPECT_EQ(limiter.getWaitingTime(), expected[n].first) << "error " << n + 1;
        EXPECT_EQ(limiter.getCurrentPosition(), expected[n].second) << "error " << n + 1;
        EXPECT_EQ(limiter.getCountError(), static_cast<std::int64_t>(n + 1));
    }
    // One second after the last error the wait falls from 3600 to 3599, which shows the wait is
    // the next call time minus the current clock.
    time->time += 1;
    EXPECT_EQ(limiter.getWaitingTime(), 3599);
}

TEST(ProviderCallErrorLimiterTest, SuccessAndResetFreeTheLimiter) {
    auto time = std::make_shared<ManualTime>();
    time->time = 12;
    ProviderCallErrorLimiterDefault limiter(time);
    for (int i = 0; i < 6; ++i) limiter.addError();
    // A single success clears the error count and the next call time, so the wait is again minus
    // the clock, here -12.
    limiter.addSuccess();
    EXPECT_EQ(limiter.getWaitingTime(), -12);
    EXPECT_EQ(limiter.getCountError(), 0);
    limiter.addError();
    EXPECT_EQ(limiter.getWaitingTime(), 5);
    limiter.addError();
    // Reset returns the next call time and the row to 0, so the next error waits the first row's 5
    // again.
    limiter.reset();
    EXPECT_EQ(limiter.getNextTimeToCallProvider(), 0);
    EXPECT_EQ(limiter.getCurrentPosition(), 0);
    limiter.addError();
    EXPECT_EQ(limiter.getWaitingTime(), 5);
}

TEST(ProviderCallErrorLimiterTest, ANullClockFallsBackToTheWallClock) {
    platform::sim::World world;
    world.advance(100);
    ProviderCallErrorLimiterDefault limiter(nullptr);
    limiter.addError();
    EXPECT_EQ(limiter.getWaitingTime(), 5);
    FetchIdGenerator generator(nullptr);
    EXPECT_FALSE(generator.generateId().empty());
    orvane::PlaceCacheInfo entry(nullptr);
    // Right after updateNextUpdateTime the entry is not yet due, even with a null clock.
    entry.updateNextUpdateTime();
    EXPECT_FALSE(entry.isTimeToUpdate());
}

TEST(ProviderCallErrorLimiterTest, EmptyLimiterNeverHoldsCallsBack) {
    orvane::ProviderCallErrorLimiterEmpty limiter;
    for (int i = 0; i < 20; ++i) limiter.addError();
    EXPECT_EQ(limiter.getWaitingTime(), 0);
}

TEST(FetchIdGeneratorTest, IdsCountUpAtOneClockValueAndKeepTheCount) {
    platform::sim::World world;
    auto time = std::make_shared<ManualTime>();
    FetchIdGenerator generator(time);
    time->time = 12.5;
    EXPECT_EQ(generator.generateId(), "12.5-0");
    EXPECT_EQ(generator.generateId(), "12.5-1");
    time->time = 13.0;
    // A new clock value keeps the counter at 1 instead of resetting it to 0.
    EXPECT_EQ(generator.generateId(), "13.0-1");
    time->time = 13.0;
    // The same clock value seen again raises the counter, here to 2.
    EXPECT_EQ(generator.generateId(), "13.0-2");
    // A clock that goes back is written as it is, and the counter still stays at 2.
    time->time = 0.1;
    EXPECT_EQ(generator.generateId(), "0.1-2");
}

} // namespace

} // namespace ORVANE_UNITY_ID
