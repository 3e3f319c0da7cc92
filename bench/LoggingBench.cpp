// What a log line costs. A dropped debug line, whose items would need a
// string built from a number and a vector, beside an empty call of a function
// that is not inlined; the same items built and thrown away (what a dropped
// line cost when its items were built before the call); and a written line
// into a sink that keeps nothing, for scale.
#include "OrvaneCommon/GlobalLogger.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr const char* kLogSource = "bench/LoggingBench";

using orvane::GlobalLogger;
using orvane::LogItems;
using orvane::LogLevel;

class NullSink final : public orvane::LogSink {
public:
    void write(const orvane::LogEntry& entry) override { benchmark::DoNotOptimize(entry.line); }
};

// Sets the logger's level and sink for one benchmark, then puts back what was there.
class LoggerSetting {
public:
    LoggerSetting(LogLevel level, std::shared_ptr<orvane::LogSink> sink)
        : previousLevel_(GlobalLogger::shared().minimumLevel()), previousSink_(GlobalLogger::shared().sink()) {
        GlobalLogger::shared().setMinimumLevel(level);
        if (sink) GlobalLogger::shared().setSink(std::move(sink));
    }
    ~LoggerSetting() {
        GlobalLogger::shared().setSink(previousSink_);
        GlobalLogger::shared().setMinimumLevel(previousLevel_);
    }

private:
    LogLevel previousLevel_;
    std::shared_ptr<orvane::LogSink> previousSink_;
};

LogItems items(std::int64_t count) {
    return LogItems{"PlaceProximityMerger start resolving process for " + std::to_string(count), " place(s)"};
}

[[gnu::noipa]] void emptyCall(std::int64_t count) {
    benchmark::DoNotOptimize(count);
}

void BM_DroppedDebugLine(benchmark::State& state) {
    LoggerSetting setting(LogLevel::warning, nullptr);
    std::int64_t count = 0;
    for (auto _ : state) {
        GlobalLogger::shared().debug([&] { return items(count); }, kLogSource, "merge(detectionManager:places:)",
                                     __LINE__);
        ++count;
    }
}
BENCHMARK(BM_DroppedDebugLine);

void BM_EmptyNonInlinedCall(benchmark::State& state) {
    std::int64_t count = 0;
    for (auto _ : state) {
        emptyCall(count);
        ++count;
    }
}
BENCHMARK(BM_EmptyNonInlinedCall);

void BM_ItemsBuiltAndDropped(benchmark::State& state) {
    std::int64_t count = 0;
    for (auto _ : state) {
        auto built = items(count);
        benchmark::DoNotOptimize(built.data());
        ++count;
    }
}
BENCHMARK(BM_ItemsBuiltAndDropped);

void BM_WrittenDebugLineToNullSink(benchmark::State& state) {
    LoggerSetting setting(LogLevel::debug, std::make_shared<NullSink>());
    std::int64_t count = 0;
    for (auto _ : state) {
        GlobalLogger::shared().debug([&] { return items(count); }, kLogSource, "merge(detectionManager:places:)",
                                     __LINE__);
        ++count;
    }
}
BENCHMARK(BM_WrittenDebugLineToNullSink);

} // namespace
