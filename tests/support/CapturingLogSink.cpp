/*
 * Stores log entries in a mutex-guarded vector; every reader takes the same lock and returns a
 * copy or a count, so tests may read while other threads still log.
 */
#include "support/CapturingLogSink.hpp"

namespace testsupport {

void CapturingLogSink::write(const orvane::LogEntry& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
}

std::vector<orvane::LogEntry> CapturingLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

// Plain substring match on the message, so an empty text matches every entry.
std::vector<orvane::LogEntry> CapturingLogSink::matching(std::string_view text) const {
    std::lock_guard lock(mutex_);
    std::vector<orvane::LogEntry> found;
    for (const auto& entry : entries_) {
        if (entry.message().find(text) != std::string::npos) found.push_back(entry);
    }
    return found;
}

std::size_t CapturingLogSink::count(orvane::LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& entry : entries_) count += entry.level == level ? 1 : 0;
    return count;
}

void CapturingLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

} // namespace testsupport
