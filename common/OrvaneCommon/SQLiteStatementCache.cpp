/*
 * Recycles one connection's prepared statements by SQL text. take() removes an idle statement and
 * leaves a null placeholder, and release() hands out a deleter carrying this cache and the current
 * epoch. That deleter's giveBack() resets the statement and files it again, or finalizes it.
 * clear() bumps the epoch, so statements that are out at that time are finalized when they come
 * back instead of being kept.
 */
#include "OrvaneCommon/SQLiteStatementCache.hpp"

#include <sqlite3.h>

#include <utility>

namespace orvane {

// With no cache attached, the statement is simply finalized.
void SQLiteStatementRelease::operator()(sqlite3_stmt* statement) const {
    if (statement == nullptr) return;
    if (cache) {
        cache->giveBack(statement, epoch);
    } else {
        sqlite3_finalize(statement);
    }
}

SQLiteStatementCache::SQLiteStatementCache(std::shared_ptr<sqlite3> connection) : connection_(std::move(connection)) {}

SQLiteStatementCache::~SQLiteStatementCache() {
    for (auto& [text, statement] : idle_) {
        if (statement != nullptr) sqlite3_finalize(statement);
    }
}

sqlite3_stmt* SQLiteStatementCache::take(std::string_view sql) {
    std::lock_guard lock(mutex_);
    auto found = idle_.find(sql);
    if (found == idle_.end()) return nullptr;
    // The entry stays, empty, so that handing the statement back allocates nothing.
    return std::exchange(found->second, nullptr);
}

SQLiteStatementRelease SQLiteStatementCache::release() {
    std::lock_guard lock(mutex_);
    // shared_from_this() throws std::bad_weak_ptr unless this cache is owned by a shared_ptr.
    return SQLiteStatementRelease{shared_from_this(), epoch_};
}

void SQLiteStatementCache::clear() {
    // The map is swapped out under the lock and finalized outside it, so SQLite work never holds
    // mutex_.
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle;
    {
        std::lock_guard lock(mutex_);
        ++epoch_;
        idle.swap(idle_);
    }
    for (auto& [text, statement] : idle) {
        if (statement != nullptr) sqlite3_finalize(statement);
    }
}

void SQLiteStatementCache::giveBack(sqlite3_stmt* statement, std::uint64_t epoch) {
    // Resetting ends the statement's read of the file (and its lock) at once,
    // as finalizing would.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // The statement's own text is the key, so it matches the text take() was given.
    const char* text = sqlite3_sql(statement);
    {
        std::lock_guard lock(mutex_);
        // A mismatched epoch means the statement was taken before a clear(), so it is finalized
        // below.
        if (text != nullptr && epoch == epoch_) {
            const std::string_view key(text);
            auto found = idle_.find(key);
            if (found != idle_.end()) {
                // A non-null entry means another statement of this text is already idle, so this
                // duplicate is finalized.
                if (found->second == nullptr) {
                    found->second = statement;
                    return;
                }
            } else if (idle_.size() < kCapacity) {
                idle_.emplace(std::string(key), statement);
                return;
            }
        }
    }
    sqlite3_finalize(statement);
}

std::size_t SQLiteStatementCache::idleCountForTesting() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [text, statement] : idle_) count += statement != nullptr ? 1 : 0;
    return count;
}

} // namespace orvane
