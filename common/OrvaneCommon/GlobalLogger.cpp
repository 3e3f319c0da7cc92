#include "OrvaneCommon/GlobalLogger.hpp"

#include "platform/ForkSafeMutex.hpp"

#include <cstdio>
#include <new>
#include <utility>

#include <pthread.h>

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

namespace {

// Whether the calling thread is in the sink's write(), holding the write
// lock. Initial-exec: read on every written line without a call to the C
// library's TLS lookup.
constinit thread_local bool tWriting __attribute__((tls_model("initial-exec"))) = false;

} // namespace

GlobalLogger::GlobalLogger() : sink_(std::make_shared<StderrLogSink>()) {
    ::pthread_atfork(nullptr, nullptr, [] { shared().inheritInChild(); });
}

GlobalLogger& GlobalLogger::shared() {
    // Never destroyed: the kit's threads may log while the process exits.
    static GlobalLogger* const logger = new GlobalLogger;
    return *logger;
}

namespace {
// Made while the library loads, before any thread could fork: its fork
// handler is in place before the first line.
[[maybe_unused]] const LogLevel loggerMadeAtLoad = GlobalLogger::shared().minimumLevel();
} // namespace

void GlobalLogger::write(LogLevel level, LogItems items, std::string_view file, std::string_view function, int line) {
    LogEntry entry{level, std::move(items), std::string(file), std::string(function), line};
    // A line that the sink writes while it writes one (a sink that logs) would
    // wait for itself: it goes to standard error instead.
    if (tWriting) {
        StderrLogSink().write(entry);
        return;
    }
    // Declared before the write lock: a sink replaced meanwhile is released
    // after it.
    const std::shared_ptr<LogSink> current = sink();
    // The sink, the host's code, runs under no lock that a fork waits for and
    // within no fork section: it may fork, and a fork waits for no line.
    std::lock_guard lock(writeMutex_);
    struct Writing {
        Writing() { tWriting = true; }
        ~Writing() { tWriting = false; }
    } writing;
    current->write(entry);
}

void GlobalLogger::inheritInChild() {
    // The forking thread, when it forked from within the sink, holds the
    // write lock and gives it back on its return from there.
    if (tWriting) return;
    if (writeMutex_.try_lock()) {
        writeMutex_.unlock();
        return;
    }
    // Another thread of the parent was writing a line: it does not exist
    // here, its lock starts anew, and the sink, caught halfway through that
    // line, is left alone: this process's lines go to standard error.
    ::new (static_cast<void*>(&writeMutex_)) std::mutex();
    static auto* const abandoned = new std::vector<std::shared_ptr<LogSink>>;
    abandoned->push_back(std::exchange(sink_, std::make_shared<StderrLogSink>()));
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
