/*
 * Tests ServerTimeProvider's strict HTTP date parser, and how a provider learns a clock offset
 * from a server's Date text, keeps it and guards it. parseHttpDate gives seconds since the epoch
 * only for the exact "Day, DD Mon YYYY HH:MM:SS GMT" form whose week day matches its date. The
 * offset is written to a key-value store, so a second provider on the same store reads it back.
 * Each refused date adds one warning to the log.
 */
#include "VayloConnection/ServerTimeProvider.hpp"
#include "platform/MemoryKeyValueStores.hpp"
#include "support/ManualTime.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

namespace ORVANE_UNITY_ID {

namespace {

using vaylo::ServerTimeProvider;

TEST(ServerTimeProviderTest, ReadsOnlyTheImfFixdateForm) {
    EXPECT_EQ(ServerTimeProvider::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777.0);
    EXPECT_EQ(ServerTimeProvider::parseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"), 0.0);
    // Dates before the epoch give negative seconds, and the 2024 leap day is accepted.
    EXPECT_EQ(ServerTimeProvider::parseHttpDate("Wed, 31 Dec 1969 23:59:59 GMT"), -1.0);
    EXPECT_EQ(ServerTimeProvider::parseHttpDate("Thu, 29 Feb 2024 12:00:00 GMT"), 1709208000.0);
    for (const char* refused : {
             "Sunday, 06-Nov-94 08:49:37 GMT", // the obsolete RFC 850 form
             "Sun Nov  6 08:49:37 1994",       // asctime
             "Mon, 06 Nov 1994 08:49:37 GMT",  // the wrong week day
             "Tue, 31 Feb 2023 08:49:37 GMT",  // no such day
             "Sun, 06 Nov 1994 08:49:60 GMT",  // no such second
             "Sun, 06 Nov 1994 08:49:37 UTC",
             "sun, 06 Nov 1994 08:49:37 GMT", // the names are case-sensitive
             "Sun, 06 NOV 1994 08:49:37 GMT",
             "Sun, 06 Nov 1994 08:49:37 GMT ",
             "Sun,  6 Nov 1994 08:49:37 GMT",
             "",
         }) {
        EXPECT_FALSE(ServerTimeProvider::parseHttpDate(refused).has_value()) << refused;
    }
}

TEST(ServerTimeProviderTest, LearnsAndKeepsTheOffsetAndRefusesOneBeyondTenYears) {
    testsupport::ScopedLogCapture logs;
    platform::MemoryKeyValueStores stores;
    auto clock = std::make_shared<testsupport::ManualTime>();
    // The server date parses to 784111777, so the learned offset is 784111777 - 784111700.0125 =
    // 76.9875 s.
    clock->time = 784111700.0125; // 77 seconds before the server's date
    ServerTimeProvider provider(clock, stores.standard());
    // Before any update the offset is zero, so server time is the local clock in milliseconds with
    // the half millisecond dropped: 784111700.0125 s gives 784111700012.
    EXPECT_EQ(provider.getServerTime(), 784111700012);

    provider.update("Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_NEAR(provider.offset(), 76.9875, 1e-6);
    // Local time plus offset now lands exactly on the server's date, 784111777000 ms.
    EXPECT_EQ(provider.getServerTime(), 784111777000);
    EXPECT_NEAR(ServerTimeProvider(clock, stores.standard()).offset(), 76.9875, 1e-6); // kept

    // Neither refused update moves the offset; each logs one warning, for two in all.
    provider.update("Sat, 06 Nov 2010 08:49:37 GMT"); // 16 years ahead
    provider.update("Sun, 06 Nov 1994");
    EXPECT_NEAR(provider.offset(), 76.9875, 1e-6);
    EXPECT_EQ(logs->matching("beyond ten years").size(), 1u);
    EXPECT_EQ(logs->matching("refused reference date \"Sun, 06 Nov 1994\": not an HTTP date").size(), 1u);
    EXPECT_EQ(logs->count(orvane::LogLevel::warning), 2u);

    // An infinite local time yields 0 and one error line, not a converted infinity.
    clock->time = std::numeric_limits<double>::infinity();
    EXPECT_EQ(provider.getServerTime(), 0);
    EXPECT_EQ(logs->count(orvane::LogLevel::error), 1u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
