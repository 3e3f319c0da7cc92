/*
 * Checks the shared logger's calling contract and delivery. Compile-time checks require that a log
 * call accepts only a callable returning LogItems. Run-time checks cover three things: a
 * ScopedLogCapture records level, message and source and then puts the previous sink back; the
 * minimum level decides whether a builder runs at all; and a sink that logs from inside its own
 * write does not block. The last test swaps the sink and level by hand and restores both before
 * any assertion can end it.
 */
#include "OrvaneCommon/GlobalLogger.hpp"

#include "support/RunDetached.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using orvane::GlobalLogger;
using orvane::LogItems;
using orvane::LogLevel;

// Items reach the logger only through a builder: the eager forms do not compile.
template <typename Logger, typename Items>
concept TakesBuiltItems = requires(Logger& logger, Items items) {
    // Passes an already built value as the first argument; the static_asserts below require this
    // form to be rejected.
    logger.debug(items, "f", "g()", 1);
};
template <typename Logger>
concept TakesBracedItems = requires(Logger& logger) {
    // A braced list would build the items eagerly, so it must not convert to the builder parameter
    // either.
    logger.warning({"x"}, "f", "g()", 1);
};
template <typename Logger, typename Build>
concept TakesBuilder = requires(Logger& logger, Build build) {
    // Build is any callable type, so the asserts can check both an accepted and a refused return
    // type.
    logger.error(build, "f", "g()", 1);
};

// These stop the build, not just a test run, if an eager form ever becomes accepted.
static_assert(!TakesBuiltItems<GlobalLogger, LogItems>);
static_assert(!TakesBuiltItems<GlobalLogger, std::string>);
static_assert(!TakesBracedItems<GlobalLogger>);
// A plain function pointer returning LogItems is enough; the builder form does not need a lambda.
static_assert(TakesBuilder<GlobalLogger, LogItems (*)()>);
// The builder's return type is checked as well: a callable returning int is refused.
static_assert(!TakesBuilder<GlobalLogger, int (*)()>);

TEST(GlobalLoggerTest, CaptureKeepsLevelItemsSourceAndRestoresTheSink) {
    // Saved so the end of the capture's scope can be compared against it.
    auto before = GlobalLogger::shared().sink();
    {
        // Installs a recording sink for this block only; its entries are read through operator->.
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
        // The message is the items joined with no separator, so the only spaces are the ones
        // inside the items.
        EXPECT_EQ(entries[0].message(), "resolveStatus success - message: m");
        EXPECT_EQ(entries[0].file, "provider/OrvaneProvider/X");
        EXPECT_EQ(entries[0].function, "resolve(places:)");
        EXPECT_EQ(entries[0].line, 42);
        EXPECT_EQ(entries[1].level, LogLevel::error);
        EXPECT_TRUE(capture->contains("boom"));
        EXPECT_FALSE(capture->contains("absent"));
    }
    // Checked after the block: destroying the capture must have put the earlier sink back.
    EXPECT_EQ(GlobalLogger::shared().sink(), before);
}

// A dropped line never runs its builder; a written one runs it once.
TEST(GlobalLoggerTest, ItemsAreBuiltOnlyForLinesThatAreWritten) {
    // One capture serves all cases; its sink is cleared per case so entry counts stay per case.
    testsupport::ScopedLogCapture capture;
    struct Case {
        LogLevel minimum;
        int debugBuilds, warningBuilds, errorBuilds;
    };
    // A line is written, and its builder run, only at or above the minimum. With warning as the
    // minimum, debug's count stays 0 while warning and error each reach 1.
    for (const Case& c :
         {Case{LogLevel::debug, 1, 1, 1}, Case{LogLevel::warning, 0, 1, 1}, Case{LogLevel::error, 0, 0, 1}}) {
        // Names the level in any failure, so the failing case can be told apart.
        SCOPED_TRACE(orvane::toString(c.minimum));
        capture.sink().clear();
        GlobalLogger::shared().setMinimumLevel(c.minimum);
        int debugBuilds = 0, warningBuilds = 0, errorBuilds = 0;
        // Makes a builder that counts its own runs; the returned lambda holds the counter by
        // reference and is used at once, while the counter is still alive.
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
        // Entries equal total builds, so no line was written without its builder running and none
        // was built twice.
        EXPECT_EQ(capture->entries().size(), static_cast<std::size_t>(debugBuilds + warningBuilds + errorBuilds));
    }
}

TEST(GlobalLoggerTest, ASinkThatLogsWritesItsOwnLinesToStandardErrorWithoutWaitingForItself) {
    // Records each line, and logs one of its own about it.
    class ChattySink final : public orvane::LogSink {
    public:
        // Logs from inside write, so the logger is re-entered while it is delivering a line.
        void write(const orvane::LogEntry& entry) override {
            written.push_back(entry.message());
            GlobalLogger::shared().warning([] { return LogItems{"sink wrote a line"}; }, "sink", "write()", 1);
        }
        std::vector<std::string> written;
    };
    auto before = GlobalLogger::shared().sink();
    const LogLevel level = GlobalLogger::shared().minimumLevel();
    // At warning the sink's own line passes the filter, so the re-entrant path is actually taken.
    GlobalLogger::shared().setMinimumLevel(LogLevel::warning);
    auto sink = std::make_shared<ChattySink>();
    GlobalLogger::shared().setSink(sink);
    ::testing::internal::CaptureStderr();
    // Logging runs on a detached thread, so a deadlock shows as a timeout instead of a hung test.
    auto logged = testsupport::runDetached([] {
        GlobalLogger::shared().error([] { return LogItems{"first"}; }, "f", "g()", 1);
        GlobalLogger::shared().error([] { return LogItems{"second"}; }, "f", "g()", 2);
    });
    // The wait is bounded; stderr capture, sink and level are all restored before the ASSERT below
    // can stop the test.
    const bool returned = logged.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    GlobalLogger::shared().setSink(before);
    GlobalLogger::shared().setMinimumLevel(level);
    ASSERT_TRUE(returned) << "the sink's own line waits for the sink";
    // The sink sees only the two error lines; its own warnings never come back to it.
    EXPECT_EQ(sink->written, (std::vector<std::string>{"first", "second"}));
    // Each of the two writes logs one warning, which goes to standard error as LEVEL file:line
    // function - message.
    EXPECT_EQ(errors, "WARNING sink:1 write() - sink wrote a line\nWARNING sink:1 write() - sink wrote a line\n");
}

} // namespace

} // namespace ORVANE_UNITY_ID
