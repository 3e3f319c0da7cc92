#pragma once

#include "OrvaneCommon/ContentValues.hpp"
#include "OrvaneCommon/Cursor.hpp"
#include "OrvaneCommon/SQLiteValue.hpp"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace orvane {

// One open SQLite database file (usually reached through SQLiteOpenHelper).
//
// Values never enter SQL text: ContentValues and where-arguments are bound to
// `?` parameters with sqlite3_bind_*. Table and column names must come from
// the caller's constants; INSERT and UPDATE quote them as identifiers. A
// where clause is the caller's own SQL text (it may end with ORDER BY and
// LIMIT) and takes its values as plain `?` placeholders, one per argument in
// order (numbered or named parameters are not supported).
//
// Failures (SQL error, missing table, constraint, locked file, argument count
// that does not match the placeholders) are logged once at error level with
// SQLite's message and answered as the failure value; nothing throws.
//
// Threads: the connection is opened in serialized mode (SQLITE_OPEN_FULLMUTEX)
// and each operation holds the connection's mutex from preparing its statement
// to reading its result, so every operation may be called from any thread and
// the row id or change count answered is that of the caller's own statement.
//
// Locks: a connection that meets another connection's lock on the same file
// waits for it, retrying for up to kBusyTimeoutMilliseconds (5 seconds), and
// fails with "database is locked" only when the lock is still held then.
// While it waits it holds its own connection's mutex.
class SQLiteDatabase {
public:
    // How long a statement waits for another connection's lock.
    static constexpr int kBusyTimeoutMilliseconds = 5000;

    // Opens the database file at `path`, creating it with mode 0600 when it is
    // missing (an existing file is set to 0600 as well). Refuses a symbolic
    // link. `debug` logs every statement's text at debug level (never bound
    // values). `vfsName` names the SQLite VFS to open it with (empty: SQLite's
    // default; see platform::Files::sqliteVfsName). Answers nullptr on failure
    // (logged once).
    static std::shared_ptr<SQLiteDatabase> open(const std::filesystem::path& path, bool debug,
                                                const std::string& vfsName = {});

    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs every statement of `sql` in turn (rows they answer are dropped).
    // Answers true when all succeeded; stops at the first failure. `sql`
    // takes no parameters.
    bool execSQL(const std::string& sql);

    // SELECT `columns` (expressions, written as given; empty: "*") FROM
    // `table`, followed by " WHERE " and `whereClause` when that is not empty.
    // Answers the cursor over the rows, or nullptr on failure.
    std::shared_ptr<Cursor> query(const std::string& table, const std::vector<std::string>& columns,
                                  const std::string& whereClause, const std::vector<SQLiteValue>& whereArgs = {});

    // Inserts one row with `values` (none: every column takes its default).
    // Answers the new row id, or -1 on failure.
    std::int64_t insert(const std::string& table, const ContentValues& values);

    // Sets `values` on the rows that `whereClause` selects (every row when it
    // is empty). Answers the number of rows changed, or -1 on failure (also
    // when `values` is empty).
    int update(const std::string& table, const ContentValues& values, const std::string& whereClause,
               const std::vector<SQLiteValue>& whereArgs = {});

    // Runs `sql`, exactly one INSERT, UPDATE or DELETE statement, with
    // `args` bound to its parameters in order. For a store that asks the same
    // change again and again: the SQL text is the caller's constant, and
    // nothing is copied. Answers the number of rows it changed, or -1 on
    // failure (logged).
    int executeChange(std::string_view sql, std::initializer_list<SQLiteArgument> args);

    // Deletes the rows that `whereClause` selects (every row when it is
    // empty). Named so because `delete` is a C++ keyword. Answers the number
    // of rows deleted, or -1 on failure.
    int deleteRows(const std::string& table, const std::string& whereClause,
                   const std::vector<SQLiteValue>& whereArgs = {});

    // The schema version kept in the file (PRAGMA user_version; 0 in a new
    // file). None on failure.
    std::optional<int> getVersion();
    // Answers false on failure.
    bool setVersion(int version);

    // How often a database in write-ahead-log mode syncs (PRAGMA synchronous).
    enum class Synchronous {
        // The log is synced at each checkpoint only, not at each commit: a
        // crash of the process loses nothing committed, but a power cut may
        // lose the last commits (the file stays intact).
        normal,
        // Every commit is synced: a commit survives a power cut too.
        full,
    };

    // Puts the file in write-ahead-log mode (PRAGMA journal_mode = WAL, kept
    // in the file) with `level` for this connection (PRAGMA synchronous,
    // which a new connection does not inherit). With `full`, a commit
    // appends to "<name>-wal" and syncs that file once, where a rollback
    // journal syncs the journal twice, its folder and the database; a commit
    // is as durable either way. The log is copied back into the database from
    // time to time (SQLite's automatic checkpoint). Answers false, logged,
    // when the mode cannot be set: the file keeps its rollback journal (and
    // SQLite's level) and every operation still works.
    // REQUIRES: no transaction open.
    bool useWriteAheadLog(Synchronous level = Synchronous::full);

    // Whether a transaction begun with execSQL("BEGIN ...") is still open.
    bool inTransaction();

    // PRAGMA data_version: changes when another connection commits to the
    // file, never for this connection's own commits. None on failure.
    std::optional<std::int64_t> dataVersion();
    // The rows inserted, updated or deleted by this connection since it was
    // opened.
    std::int64_t totalChanges();

    const std::filesystem::path& getPath() const { return path_; }

    // The connection itself, for a store that runs statements through
    // SQLite's C interface (VayloConnection's database manager). Valid as
    // long as this object lives. REQUIRES: the store holds the connection's
    // mutex (sqlite3_db_mutex) from preparing a statement to reading its
    // result, as this class does, and finalizes its own statements.
    sqlite3* connectionHandle() const { return connection_.get(); }

private:
    SQLiteDatabase(std::shared_ptr<sqlite3> connection, std::filesystem::path path, bool debug);

    // Prepares `sql` (exactly one statement) and binds `args` in order.
    // Answers an empty statement on failure, logged under `function`.
    // REQUIRES: the caller holds the connection's mutex.
    Cursor::Statement prepare(const std::string& sql, const std::vector<const SQLiteValue*>& args, const char* function,
                              int line);
    // The statement of `sql` (kept or prepared now), checked to take
    // `parameterCount` values; empty on failure, logged under `function`.
    // REQUIRES: the caller holds the connection's mutex.
    Cursor::Statement prepareUnbound(std::string_view sql, std::size_t parameterCount, const char* function, int line);
    // The integer a PRAGMA `sql` answers; none on failure, logged under
    // `function` as `failure` and SQLite's message.
    std::optional<std::int64_t> readIntegerPragma(const std::string& sql, const char* function, const char* failure);
    // Steps a statement that answers no row to its end. Logs and answers
    // false on failure. REQUIRES: the caller holds the connection's mutex.
    bool runToEnd(sqlite3_stmt* statement, const char* function, int line);
    // One error line: "SQLiteDatabase <file>: <what>".
    void logFailure(const char* function, int line, const std::string& what) const;
    // The same, followed by SQLite's message for the connection's last error.
    // REQUIRES: the caller holds the connection's mutex.
    void logSQLiteFailure(const char* function, int line, const std::string& what) const;
    void trace(std::string_view sql) const;

    std::shared_ptr<sqlite3> connection_;
    // The statements of query, insert, update and deleteRows, kept for reuse.
    const std::shared_ptr<SQLiteStatementCache> statements_;
    const std::filesystem::path path_;
    const std::string name_;
    const bool debug_;
};

} // namespace orvane
