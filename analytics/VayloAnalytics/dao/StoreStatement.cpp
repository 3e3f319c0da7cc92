/*
 * Wraps one SQLite prepared statement for the stores. The constructor takes the connection's mutex
 * and prepares the text, each bind() keeps the first failing code, step() answers that code
 * instead of stepping, and the column readers turn NULL into NaN or an empty string. The
 * destructor finalizes and releases the mutex. failure() turns a result code into log items, using
 * SQLite's own text for the code when the connection reports no error.
 */
#include "VayloAnalytics/dao/StoreStatement.hpp"

#include <limits>
#include <sqlite3.h>

namespace vaylo {

StoreStatement::StoreStatement(sqlite3* db, std::string_view sql)
    : db_(db), mutex_(db ? sqlite3_db_mutex(db) : nullptr) {
    if (!db_) {
        prepareResult_ = SQLITE_CANTOPEN;
        return;
    }
    sqlite3_mutex_enter(mutex_);
    prepareResult_ = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    // Text that is empty or holds only comments prepares to OK with no statement; MISUSE makes
    // prepared() false for it.
    if (prepareResult_ == SQLITE_OK && !statement_) prepareResult_ = SQLITE_MISUSE; // no statement in the text
}

StoreStatement::~StoreStatement() {
    sqlite3_finalize(statement_); // harmless on null
    if (mutex_) sqlite3_mutex_leave(mutex_);
}

void StoreStatement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(statement_, index, static_cast<sqlite3_int64>(value));
    // Only the first failing code is kept; later successful binds do not clear it.
    if (bindResult_ == SQLITE_OK) bindResult_ = rc;
}

void StoreStatement::bind(int index, double value) {
    const int rc = sqlite3_bind_double(statement_, index, value);
    if (bindResult_ == SQLITE_OK) bindResult_ = rc;
}

void StoreStatement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
    const int rc = sqlite3_bind_text64(statement_, index, value.data(), static_cast<sqlite3_uint64>(value.size()),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (bindResult_ == SQLITE_OK) bindResult_ = rc;
}

int StoreStatement::step() {
    if (bindResult_ != SQLITE_OK) return bindResult_;
    return sqlite3_step(statement_);
}

std::int64_t StoreStatement::int64(int column) const {
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

double StoreStatement::number(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::numeric_limits<double>::quiet_NaN();
    return sqlite3_column_double(statement_, column);
}

std::string StoreStatement::text(int column) const {
    const auto* characters = sqlite3_column_text(statement_, column);
    if (!characters) return {};
    return std::string(reinterpret_cast<const char*>(characters),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::int64_t StoreStatement::lastInsertRowId() const {
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
}

orvane::LogItems StoreStatement::failure(std::string_view prefix, int code) const {
    const char* message = db_ ? sqlite3_errmsg(db_) : "the database cannot be opened";
    // Example: empty SQL gives code 21 while the connection reports 0, so the message comes from
    // sqlite3_errstr(21).
    if (db_ && code != SQLITE_OK && sqlite3_errcode(db_) == SQLITE_OK) message = sqlite3_errstr(code);
    return orvane::LogItems{std::string(prefix), std::to_string(code), "\nMessage: ", message};
}

} // namespace vaylo
