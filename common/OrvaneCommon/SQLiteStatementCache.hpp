#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace orvane {

class SQLiteStatementCache;

// Hands a statement back to the cache it came from (reset, its values
// cleared), or finalizes it when it has no cache.
struct SQLiteStatementRelease {
    std::shared_ptr<SQLiteStatementCache> cache;
    // The cache's epoch when the statement was taken or prepared.
    std::uint64_t epoch = 0;
    void operator()(sqlite3_stmt* statement) const;
};

// The prepared statements of one connection that no one is using, one per
// SQL text, so that a store asking the same questions again skips SQLite's
// parser and planner. A statement prepared with sqlite3_prepare_v2 is
// prepared again by SQLite at its next step after a schema change, so it
// never runs an old plan; its columns before that first step are the old
// ones, so the connection empties its cache whenever it runs SQL of its own
// (execSQL: CREATE, ALTER, DROP). A schema change made by another connection
// reaches a kept statement at its first step.
//
// The cache keeps the connection open as long as it holds statements of it;
// its statements are finalized before the connection is released.
//
// Thread-safe: statements may be taken on one thread and handed back on
// another.
class SQLiteStatementCache : public std::enable_shared_from_this<SQLiteStatementCache> {
public:
    // Statements of at most this many SQL texts are kept; others are finalized.
    static constexpr std::size_t kCapacity = 32;

    // REQUIRES: made by std::make_shared.
    explicit SQLiteStatementCache(std::shared_ptr<sqlite3> connection);
    ~SQLiteStatementCache();
    SQLiteStatementCache(const SQLiteStatementCache&) = delete;
    SQLiteStatementCache& operator=(const SQLiteStatementCache&) = delete;

    // An idle statement prepared from exactly `sql`, now taken out of the
    // cache; null when there is none.
    sqlite3_stmt* take(std::string_view sql);

    // How a statement taken or prepared now is handed back.
    SQLiteStatementRelease release();

    // Resets `statement`, clears its values and keeps it for its SQL text,
    // unless it was taken before the last clear(), a statement is already
    // kept for that text or the cache holds kCapacity other texts: then it is
    // finalized.
    void giveBack(sqlite3_stmt* statement, std::uint64_t epoch);

    // Finalizes the idle statements; those in use are finalized when handed
    // back.
    void clear();

    std::size_t idleCountForTesting() const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    const std::shared_ptr<sqlite3> connection_;
    mutable std::mutex mutex_;
    // Guarded by mutex_. Counts clear() calls.
    std::uint64_t epoch_ = 0;
    // Guarded by mutex_. Keyed by the statement's own SQL text; null while
    // the statement of that text is in use. At most kCapacity texts.
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle_;
};

} // namespace orvane
