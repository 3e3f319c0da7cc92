#pragma once

#include "OrvaneCommon/GlobalLogger.hpp"

#include <cstddef>
#include <mutex>
#include <string_view>
#include <vector>

namespace testsupport {

// Keeps every log line in memory. Thread-safe.
class CapturingLogSink final : public orvane::LogSink {
public:
    void write(const orvane::LogEntry& entry) override;
    std::vector<orvane::LogEntry> entries() const;
    // Lines whose message contains `text`.
    std::vector<orvane::LogEntry> matching(std::string_view text) const;
    bool contains(std::string_view text) const { return !matching(text).empty(); }
    // How many lines are of `level`.
    std::size_t count(orvane::LogLevel level) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<orvane::LogEntry> entries_; // guarded by mutex_
};

} // namespace testsupport
