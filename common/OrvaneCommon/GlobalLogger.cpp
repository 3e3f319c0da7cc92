#include "OrvaneCommon/GlobalLogger.hpp"

#include "platform/ForkSafeMutex.hpp"

#include <cstdio>

namespace orvane {

const char* toString(LogLevel level) {
    switch (level) {
    case LogLevel::debug: return "DEBUG";
    case LogLevel::warning: return "WARNING";
    case LogLevel::error: return "ERROR";
    }
    return "?";
}

std::string LogEntry::message() const {
    // Items carry their own blanks ("resolveStatus ", status, " - message: ", ...).
    std::string text;
    for (const auto& item : items) text += item;
    return text;
}

void StderrLogSink::write(const LogEntry& entry) {
    std::fprintf(stderr, "%s %s:%d %s - %s\n", toString(entry.level), entry.file.c_str(), entry.line,
                 entry.function.c_str(), entry.message().c_str());
}

GlobalLogger::GlobalLogger() : sink_(std::make_shared<StderrLogSink>()) {}

GlobalLogger& GlobalLogger::shared() {
    // Never destroyed: the kit's threads may log while the process exits.
    static GlobalLogger* const logger = new GlobalLogger;
    return *logger;
}

void GlobalLogger::write(LogLevel level, LogItems items, std::string_view file, std::string_view function, int line) {
    // A fork() waits for the line: the child finds both locks free.
    const platform::ForkSafeSection section;
    std::shared_ptr<LogSink> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    LogEntry entry{level, std::move(items), std::string(file), std::string(function), line};
    // A line that the sink writes while it writes one (a sink that logs) would
    // wait for itself: it goes to standard error instead.
    thread_local bool inSink = false;
    if (inSink) {
        StderrLogSink().write(entry);
        return;
    }
    std::lock_guard lock(writeMutex_);
    struct Writing {
        Writing() { inSink = true; }
        ~Writing() { inSink = false; }
    } writing;
    sink->write(entry);
}

void GlobalLogger::setMinimumLevel(LogLevel level) {
    minimumLevel_.store(level, std::memory_order_relaxed);
}

LogLevel GlobalLogger::minimumLevel() const {
    return minimumLevel_.load(std::memory_order_relaxed);
}

void GlobalLogger::setSink(std::shared_ptr<LogSink> sink) {
    if (!sink) sink = std::make_shared<StderrLogSink>();
    platform::SectionLock lock(mutex_);
    // The sink replaced is released by the caller, after the lock.
    sink_.swap(sink);
}

std::shared_ptr<LogSink> GlobalLogger::sink() const {
    platform::SectionLock lock(mutex_);
    return sink_;
}

} // namespace orvane
