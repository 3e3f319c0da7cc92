/*
 * Wraps one prepared SQLite statement as a forward-only row reader. moveToNext() steps it and
 * tracks a small state machine, and every getter checks readable() before asking SQLite for a
 * column. Stepping holds the connection's own SQLite mutex, so the error message read on failure
 * belongs to that step; the log line is written after the lock is left. Once finished or failed,
 * the cursor stays in that state.
 */
#include "OrvaneCommon/Cursor.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

#include <limits>
#include <sqlite3.h>

namespace orvane {
namespace {

constexpr const char* kLogSource = "common/OrvaneCommon/Cursor";

// Holds the connection's own mutex (serialized mode), so that the error
// message read after a step is the one of that step.
using ConnectionLock = std::unique_ptr<sqlite3_mutex, void (*)(sqlite3_mutex*)>;

ConnectionLock lockConnection(sqlite3* db) {
    sqlite3_mutex* mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    // The guard leaves the mutex on scope exit, including the early returns in moveToNext().
    return ConnectionLock(mutex, sqlite3_mutex_leave);
}

} // namespace

Cursor::Cursor(std::shared_ptr<sqlite3> connection, Statement statement, std::string databaseName)
    : connection_(std::move(connection)), statement_(std::move(statement)), databaseName_(std::move(databaseName)) {
    // A null statement yields an empty cursor that answers false without stepping.
    if (!statement_) state_ = State::finished;
}

bool Cursor::moveToNext() {
    if (state_ == State::finished || state_ == State::failed) return false;
    std::string message;
    {
        auto lock = lockConnection(connection_.get());
        int rc = sqlite3_step(statement_.get());
        if (rc == SQLITE_ROW) {
            state_ = State::onRow;
            return true;
        }
        if (rc == SQLITE_DONE) {
            state_ = State::finished;
            return false;
        }
        state_ = State::failed;
        // Copied while still locked, before another call on the connection can replace the
        // message.
        message = sqlite3_errmsg(connection_.get());
    }
    GlobalLogger::shared().error(
        [&] {
            return LogItems{"Cursor ", databaseName_, ": reading the next row failed: ", message};
        },
        kLogSource, "moveToNext()", __LINE__);
    return false;
}

int Cursor::getColumnCount() const {
    return statement_ ? sqlite3_column_count(statement_.get()) : 0;
}

bool Cursor::readable(int index) const {
    // Short-circuits, so columns are inspected only while on a row; a NULL value counts as
    // unreadable, which is how NULL becomes none.
    return state_ == State::onRow && index >= 0 && index < sqlite3_column_count(statement_.get()) &&
           sqlite3_column_type(statement_.get(), index) != SQLITE_NULL;
}

std::optional<int> Cursor::getInt(int index) const {
    auto value = getInt64(index);
    // Reads 64 bits, then range-checks: with a 32-bit int, 3000000000 answers none instead of
    // wrapping.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<std::int64_t> Cursor::getInt64(int index) const {
    if (!readable(index)) return std::nullopt;
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_.get(), index));
}

std::optional<double> Cursor::getDouble(int index) const {
    if (!readable(index)) return std::nullopt;
    return sqlite3_column_double(statement_.get(), index);
}

std::optional<std::string> Cursor::getString(int index) const {
    if (!readable(index)) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(statement_.get(), index);
    if (text == nullptr) return std::nullopt; // out of memory while converting
    // Taken after sqlite3_column_text, so it is the byte length of the UTF-8 text, and embedded
    // NUL bytes are kept.
    int size = sqlite3_column_bytes(statement_.get(), index);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

} // namespace orvane
