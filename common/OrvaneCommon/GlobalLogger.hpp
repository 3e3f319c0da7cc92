#pragma once

#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane {

enum class LogLevel { debug = 0, warning = 1, error = 2 };

const char* toString(LogLevel level);

// A line's message items, written one after the other (each item carries its
// own blanks).
using LogItems = std::vector<std::string>;

// What debug(), warning() and error() take in place of the items: a callable
// that builds and answers them, called only when the line's level is enabled.
template <typename Build>
concept LogItemsBuilder = std::invocable<Build> && std::convertible_to<std::invoke_result_t<Build>, LogItems>;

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

// Where log lines go. write() may be called from any thread, one call at a
// time, under no lock that a fork() waits for: it may fork (the child is the
// parent's copy, in this write()). It may log: the lines it writes so go to
// standard error, never back to it. A few lines are written while the object
// that logs them holds its own lock (a database opening, or running a
// statement): write() must not wait for another thread that uses the kit.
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
// Thread-safe. The sink is called one line at a time; a line logged from
// inside the sink's write() is written to standard error (StderrLogSink), so
// that a sink that logs neither waits for itself nor recurses. A fork()
// waits for no line: in a child forked while another thread was in the
// sink's write(), the sink is left as that thread left it, and the child's
// lines go to standard error.
//
// A line is written as
//   GlobalLogger::shared().debug([&] { return LogItems{"PlaceContentResolver doResolution ", id}; },
//                                kLogSource, "doResolution(places:fetchId:)", __LINE__);
// where kLogSource is the file's own path from the repository root without
// extension, defined once in the file's anonymous namespace. The builder runs
// only when the level is enabled, so a dropped line costs one atomic load and
// builds no string and no vector. Items are never built before the call: the
// builder is the only way to hand them over, and a helper that wraps the
// logger takes a builder too. Error lines are never dropped, so a failure
// reporter whose level is error may build its text before it calls.
class GlobalLogger {
public:
    static GlobalLogger& shared();

    template <LogItemsBuilder Build>
    void debug(Build&& build, std::string_view file, std::string_view function, int line) {
        if (isEnabled(LogLevel::debug)) {
            write(LogLevel::debug, std::invoke(std::forward<Build>(build)), file, function, line);
        }
    }
    template <LogItemsBuilder Build>
    void warning(Build&& build, std::string_view file, std::string_view function, int line) {
        if (isEnabled(LogLevel::warning)) {
            write(LogLevel::warning, std::invoke(std::forward<Build>(build)), file, function, line);
        }
    }
    template <LogItemsBuilder Build>
    void error(Build&& build, std::string_view file, std::string_view function, int line) {
        if (isEnabled(LogLevel::error)) {
            write(LogLevel::error, std::invoke(std::forward<Build>(build)), file, function, line);
        }
    }

    void setMinimumLevel(LogLevel level);
    LogLevel minimumLevel() const;
    // nullptr restores standard error.
    void setSink(std::shared_ptr<LogSink> sink);
    std::shared_ptr<LogSink> sink() const;

private:
    GlobalLogger();
    bool isEnabled(LogLevel level) const { return level >= minimumLevel_.load(std::memory_order_relaxed); }
    void write(LogLevel level, LogItems items, std::string_view file, std::string_view function, int line);
    // In a child made by fork() (pthread_atfork).
    void inheritInChild();

    // Read on every line, dropped ones included: no lock.
    static_assert(std::atomic<LogLevel>::is_always_lock_free);
    std::atomic<LogLevel> minimumLevel_{LogLevel::warning};
    // Locked within sections only (platform::SectionLock), for the copy of
    // the pointer alone: a child finds it free.
    mutable std::mutex mutex_;
    std::shared_ptr<LogSink> sink_; // guarded by mutex_
    // One write() at a time: held across the sink's write(), within no
    // section; started anew in a child when another thread held it.
    std::mutex writeMutex_;
};

} // namespace orvane
