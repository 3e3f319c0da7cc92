#pragma once

#include "OrvaneCommon/SQLiteStatementCache.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace orvane {

// The rows a query answered, read one at a time. A Cursor owns its statement
// (finalized when the Cursor goes) and keeps the connection alive as long as
// it lives. An unfinished Cursor holds a read lock on the database file:
// release it once read.
//
// Values are read by column index, 0 first. Every getter answers none when
// the column is NULL, when the index is out of range, or when the cursor is
// not on a row (before the first moveToNext(), or after it answered false).
// A value of another storage class is converted as SQLite converts it (a text
// read as a number gives its numeric prefix, or 0).
//
// A Cursor is used by one thread at a time; cursors and other operations on
// the same database may run on other threads meanwhile.
class Cursor {
public:
    using Statement = std::unique_ptr<sqlite3_stmt, SQLiteStatementRelease>;

    // Made by SQLiteDatabase::query over a prepared and bound statement.
    // `databaseName` names the database in log lines.
    Cursor(std::shared_ptr<sqlite3> connection, Statement statement, std::string databaseName);
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Moves to the next row: the first one on the first call. Answers false
    // when no row is left, and on a step error (logged once); every later
    // call then answers false too.
    bool moveToNext();

    // Whether a step failed (moveToNext() logged it and answered false).
    bool failed() const { return state_ == State::failed; }

    // The number of columns of each row (known before the first row).
    int getColumnCount() const;

    // The column as an int; none also when the value does not fit in an int.
    std::optional<int> getInt(int index) const;
    std::optional<std::int64_t> getInt64(int index) const;
    std::optional<double> getDouble(int index) const;
    // The column as UTF-8 text.
    std::optional<std::string> getString(int index) const;

private:
    enum class State { beforeFirst, onRow, finished, failed };

    // On a row, `index` in range and the value not NULL.
    bool readable(int index) const;

    // Declared before the statement, so the statement is finalized first.
    std::shared_ptr<sqlite3> connection_;
    Statement statement_;
    std::string databaseName_;
    State state_ = State::beforeFirst;
};

} // namespace orvane
