#include "OrvaneCommon/GlobalLogger.hpp"

#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

namespace {

using orvane::GlobalLogger;
using orvane::LogLevel;

TEST(GlobalLoggerTest, CaptureKeepsLevelItemsSourceAndRestoresTheSink) {
    auto before = GlobalLogger::shared().sink();
    {
        testsupport::ScopedLogCapture capture;
        GlobalLogger::shared().debug({"resolveStatus ", "success", " - message: ", "m"}, "provider/OrvaneProvider/X",
                                     "resolve(places:)", 42);
        GlobalLogger::shared().error({"boom"}, "f", "g()", 7);
        auto entries = capture->entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].level, LogLevel::debug);
        EXPECT_EQ(entries[0].message(), "resolveStatus success - message: m");
        EXPECT_EQ(entries[0].file, "provider/OrvaneProvider/X");
        EXPECT_EQ(entries[0].function, "resolve(places:)");
        EXPECT_EQ(entries[0].line, 42);
        EXPECT_TRUE(capture->contains("boom"));
        EXPECT_FALSE(capture->contains("absent"));
    }
    EXPECT_EQ(GlobalLogger::shared().sink(), before);
}

TEST(GlobalLoggerTest, LinesBelowTheMinimumLevelAreDropped) {
    testsupport::ScopedLogCapture capture;
    GlobalLogger::shared().setMinimumLevel(LogLevel::warning);
    GlobalLogger::shared().debug({"quiet"}, "f", "g()", 1);
    GlobalLogger::shared().warning({"loud"}, "f", "g()", 2);
    EXPECT_FALSE(capture->contains("quiet"));
    EXPECT_TRUE(capture->contains("loud"));
}

} // namespace
