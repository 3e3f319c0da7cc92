#include "OrvaneCommon/GlobalLogger.hpp"

#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvane::GlobalLogger;
using orvane::LogItems;
using orvane::LogLevel;

// Items reach the logger only through a builder: the eager forms do not compile.
template <typename Logger, typename Items>
concept TakesBuiltItems = requires(Logger& logger, Items items) {
    logger.debug(items, "f", "g()", 1);
};
template <typename Logger>
concept TakesBracedItems = requires(Logger& logger) {
    logger.warning({"x"}, "f", "g()", 1);
};
template <typename Logger, typename Build>
concept TakesBuilder = requires(Logger& logger, Build build) {
    logger.error(build, "f", "g()", 1);
};

static_assert(!TakesBuiltItems<GlobalLogger, LogItems>);
static_assert(!TakesBuiltItems<GlobalLogger, std::string>);
static_assert(!TakesBracedItems<GlobalLogger>);
static_assert(TakesBuilder<GlobalLogger, LogItems (*)()>);
static_assert(!TakesBuilder<GlobalLogger, int (*)()>);

TEST(GlobalLoggerTest, CaptureKeepsLevelItemsSourceAndRestoresTheSink) {
    auto before = GlobalLogger::shared().sink();
    {
        testsupport::ScopedLogCapture capture;
        const std::string status = "success";
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"resolveStatus ", status, " - message: ", "m"};
            },
            "provider/OrvaneProvider/X", "resolve(places:)", 42);
        GlobalLogger::shared().error([] { return LogItems{"boom"}; }, "f", "g()", 7);
        auto entries = capture->entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].level, LogLevel::debug);
        EXPECT_EQ(entries[0].message(), "resolveStatus success - message: m");
        EXPECT_EQ(entries[0].file, "provider/OrvaneProvider/X");
        EXPECT_EQ(entries[0].function, "resolve(places:)");
        EXPECT_EQ(entries[0].line, 42);
        EXPECT_EQ(entries[1].level, LogLevel::error);
        EXPECT_TRUE(capture->contains("boom"));
        EXPECT_FALSE(capture->contains("absent"));
    }
    EXPECT_EQ(GlobalLogger::shared().sink(), before);
}

// A dropped line never runs its builder; a written one runs it once.
TEST(GlobalLoggerTest, ItemsAreBuiltOnlyForLinesThatAreWritten) {
    testsupport::ScopedLogCapture capture;
    struct Case {
        LogLevel minimum;
        int debugBuilds, warningBuilds, errorBuilds;
    };
    for (const Case& c :
         {Case{LogLevel::debug, 1, 1, 1}, Case{LogLevel::warning, 0, 1, 1}, Case{LogLevel::error, 0, 0, 1}}) {
        SCOPED_TRACE(orvane::toString(c.minimum));
        capture.sink().clear();
        GlobalLogger::shared().setMinimumLevel(c.minimum);
        int debugBuilds = 0, warningBuilds = 0, errorBuilds = 0;
        auto counted = [](int& builds, const char* text) {
            return [&builds, text] {
                ++builds;
                return LogItems{text};
            };
        };
        GlobalLogger::shared().debug(counted(debugBuilds, "quiet"), "f", "g()", 1);
        GlobalLogger::shared().warning(counted(warningBuilds, "warned"), "f", "g()", 2);
        GlobalLogger::shared().error(counted(errorBuilds, "failed"), "f", "g()", 3);
        EXPECT_EQ(debugBuilds, c.debugBuilds);
        EXPECT_EQ(warningBuilds, c.warningBuilds);
        EXPECT_EQ(errorBuilds, c.errorBuilds);
        EXPECT_EQ(capture->contains("quiet"), c.debugBuilds == 1);
        EXPECT_EQ(capture->contains("warned"), c.warningBuilds == 1);
        EXPECT_EQ(capture->entries().size(), static_cast<std::size_t>(debugBuilds + warningBuilds + errorBuilds));
    }
}

} // namespace
