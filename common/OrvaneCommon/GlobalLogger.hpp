#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class LogLevel { debug = 0, warning = 1, error = 2 };

const char* toString(LogLevel level);

// One line of the kit's log: its message items (written one after the other:
// each item carries its own blanks), the source path from the repository root without extension, the
// function's signature text and the line.
struct LogEntry {
    LogLevel level;
    std::vector<std::string> items;
    std::string file;
    std::string function;
    int line;

    std::string message() const;
};

// Where log lines go. write() may be called from any thread, one call at a time.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

// Writes "LEVEL file:line function - message" lines to standard error.
class StderrLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;
};

// The kit's one logger. Lines below the minimum level (default: warning) are
// dropped before they reach the sink (default: standard error). Never fails.
// Thread-safe.
class GlobalLogger {
public:
    static GlobalLogger& shared();

    void debug(std::vector<std::string> items, std::string_view file, std::string_view function, int line);
    void warning(std::vector<std::string> items, std::string_view file, std::string_view function, int line);
    void error(std::vector<std::string> items, std::string_view file, std::string_view function, int line);

    // Whether lines of `level` reach the sink; lock-free, so a caller whose
    // items are costly to build may ask first.
    bool isEnabled(LogLevel level) const;
    void setMinimumLevel(LogLevel level);
    LogLevel minimumLevel() const;
    // nullptr restores standard error.
    void setSink(std::shared_ptr<LogSink> sink);
    std::shared_ptr<LogSink> sink() const;

private:
    GlobalLogger();
    void log(LogLevel level, std::vector<std::string>&& items, std::string_view file, std::string_view function,
             int line);

    // Read on every line, dropped ones included: no lock.
    std::atomic<LogLevel> minimumLevel_{LogLevel::warning};
    mutable std::mutex mutex_;
    std::shared_ptr<LogSink> sink_; // guarded by mutex_
};

} // namespace orvane
