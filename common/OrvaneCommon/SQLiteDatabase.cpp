/*
 * Wraps one SQLite connection. open creates the file with owner-only permissions, then opens it in
 * serialized mode. Each operation takes the connection's mutex, builds its SQL with quoted
 * identifiers and ? placeholders, and gets a statement through prepareUnbound, either kept in the
 * SQLiteStatementCache or prepared now. It then binds values and steps the statement. query hands
 * the statement to a Cursor; insert, update, deleteRows and executeChange run it to its end and
 * read the row id or change count while still holding the lock. Failures are logged through
 * logFailure or logSQLiteFailure and answered as -1, false, nullptr or none.
 */
#include "OrvaneCommon/SQLiteDatabase.hpp"

#include "OrvaneCommon/GlobalLogger.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

// Source and function names passed to the logger, so each error line names the public call that
// failed.
constexpr const char* kLogSource = "common/OrvaneCommon/SQLiteDatabase";
constexpr const char* kExecSQL = "execSQL(sql:)";
constexpr const char* kQuery = "query(table:columns:whereClause:whereArgs:)";
constexpr const char* kInsert = "insert(table:values:)";
constexpr const char* kUpdate = "update(table:values:whereClause:whereArgs:)";
constexpr const char* kDelete = "deleteRows(table:whereClause:whereArgs:)";
constexpr const char* kGetVersion = "getVersion()";
constexpr const char* kSetVersion = "setVersion(_:)";
constexpr const char* kDataVersion = "dataVersion()";
constexpr const char* kUseWriteAheadLog = "useWriteAheadLog()";
constexpr const char* kExecuteChange = "executeChange(sql:args:)";
constexpr const char* kOpen = "open(path:debug:)";

// Holds the connection's own mutex (serialized mode) over a whole operation,
// so that its error message, row id and change count are its own.
using ConnectionLock = std::unique_ptr<sqlite3_mutex, void (*)(sqlite3_mutex*)>;

// Enters the mutex now and leaves it when the returned handle is destroyed, so the lock lasts to
// the end of the caller's scope.
ConnectionLock lockDatabaseConnection(sqlite3* db) {
    sqlite3_mutex* mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    return ConnectionLock(mutex, sqlite3_mutex_leave);
}

// "name" with embedded double quotes doubled.
std::string quoted(const std::string& identifier) {
    // Example: the identifier my"tab becomes "my""tab", which SQLite reads back as the one name
    // my"tab.
    std::string text = "\"";
    for (char c : identifier) {
        if (c == '"') text += '"';
        text += c;
    }
    text += '"';
    return text;
}

std::string whereSuffix(const std::string& whereClause) {
    // An empty clause adds nothing, so the statement then applies to every row of the table.
    return whereClause.empty() ? std::string() : " WHERE " + whereClause;
}

bool onlyBlanks(const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p) {
        if (!std::isspace(static_cast<unsigned char>(*p))) return false;
    }
    return true;
}

// Binds a value or an argument; `text` tells SQLite whether to copy a text
// (SQLITE_TRANSIENT) or to use the caller's characters (SQLITE_STATIC).
template <typename Value>
int bind(sqlite3_stmt* statement, int index, const Value& value, sqlite3_destructor_type text) {
    // The variant's alternative picks the bind call: monostate binds NULL, int64 and double bind
    // as numbers, and any other alternative is bound as UTF-8 text from its data() and size(). The
    // return code is SQLite's.
    return std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return sqlite3_bind_null(statement, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(statement, index, static_cast<sqlite3_int64>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(statement, index, v);
            } else {
                return sqlite3_bind_text64(statement, index, v.data(), static_cast<sqlite3_uint64>(v.size()), text,
                                           SQLITE_UTF8);
            }
        },
        value);
}

// Views of `values` without copying them. The pointers hold only while `values` lives, which
// covers the binding done before each caller returns.
std::vector<const SQLiteValue*> pointers(const std::vector<SQLiteValue>& values) {
    std::vector<const SQLiteValue*> result;
    result.reserve(values.size());
    for (const auto& value : values) result.push_back(&value);
    return result;
}

} // namespace

std::shared_ptr<SQLiteDatabase> SQLiteDatabase::open(const std::filesystem::path& path, bool debug,
                                                     const std::string& vfsName) {
    // Logs one error line naming the file and the failed step, and gives the null pointer that
    // open answers.
    auto fail = [&](const std::string& what) {
        GlobalLogger::shared().error(
            [&] {
                return LogItems{"SQLiteDatabase ", path.filename().string(), ": ", what};
            },
            kLogSource, kOpen, __LINE__);
        return std::shared_ptr<SQLiteDatabase>();
    };

    // Create the file ourselves, so that it is never readable by others, not
    // even for a moment. SQLite gives its journal files the database's mode.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // O_NOFOLLOW makes a symbolic link at `path` fail here. O_CREAT creates a missing file with
    // mode 0600.
    if (fd < 0) return fail(std::string("cannot open the file: ") + std::strerror(errno));
    // fchmod also narrows an existing file, whose mode O_CREAT leaves as it was.
    bool privateMode = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // errno is saved before close, which may overwrite it.
    int savedErrno = errno;
    ::close(fd);
    if (!privateMode) return fail(std::string("cannot make the file private: ") + std::strerror(savedErrno));

    sqlite3* raw = nullptr;
    // SQLITE_OPEN_FULLMUTEX gives the connection the mutex that lockDatabaseConnection takes. An
    // empty vfsName passes null, so SQLite uses its default VFS.
    int rc = sqlite3_open_v2(path.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW,
                             vfsName.empty() ? nullptr : vfsName.c_str());
    std::shared_ptr<sqlite3> connection(raw, sqlite3_close_v2); // closes a half-opened handle too
    if (rc != SQLITE_OK) {
        // When SQLite handed back a handle, it carries the detailed message; otherwise only the
        // result code's generic text is available.
        return fail(std::string("cannot open the database: ") + (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    }
    // A statement that meets another connection's lock retries for up to five seconds before
    // failing as busy.
    sqlite3_busy_timeout(raw, kBusyTimeoutMilliseconds);
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(std::move(connection), path, debug));
}

// The statement cache receives its own share of the connection. name_ is the file name shown in
// every log line.
SQLiteDatabase::SQLiteDatabase(std::shared_ptr<sqlite3> connection, std::filesystem::path path, bool debug)
    : connection_(std::move(connection)),
      statements_(std::make_shared<SQLiteStatementCache>(connection_)),
      path_(std::move(path)),
      name_(path_.filename().string()),
      debug_(debug) {}

bool SQLiteDatabase::execSQL(const std::string& sql) {
    // sqlite3_prepare_v2 stops reading at a NUL, so statements after it would be skipped without
    // notice.
    if (sql.find('\0') != std::string::npos) {
        logFailure(kExecSQL, __LINE__, "the SQL text holds a NUL character");
        return false;
    }
    trace(sql);
    // One lock spans all the statements, so another thread's operation cannot run between two of
    // them.
    auto lock = lockDatabaseConnection(connection_.get());
    const char* next = sql.data();
    const char* end = sql.data() + sql.size();
    while (next < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        // Prepares only the first statement left in the text; `tail` then points just past it,
        // where the next round starts.
        int rc = sqlite3_prepare_v2(connection_.get(), next, static_cast<int>(end - next), &raw, &tail);
        // Owns the statement, so it is released on every exit from this round. It never comes from
        // the cache.
        Cursor::Statement statement(raw, SQLiteStatementRelease{});
        if (rc != SQLITE_OK) {
            logSQLiteFailure(kExecSQL, __LINE__, "preparing failed: ");
            return false;
        }
        if (tail == nullptr || tail <= next) break; // nothing consumed: only blanks or comments were left
        next = tail;
        if (!statement) continue; // blanks or a comment
        // Unbound parameters would run as NULL, so any statement with placeholders stops the whole
        // run.
        if (sqlite3_bind_parameter_count(statement.get()) != 0) {
            logFailure(kExecSQL, __LINE__, "execSQL takes no parameters; use query, insert, update or deleteRows");
            return false;
        }
        // A statement that may change the schema makes the kept statements'
        // columns stale (BEGIN, COMMIT and reads keep them).
        if (!sqlite3_stmt_readonly(statement.get())) statements_->clear();
        int step;
        // Rows that a statement answers are stepped past and dropped.
        while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) {
            logSQLiteFailure(kExecSQL, __LINE__, "the statement failed: ");
            return false;
        }
    }
    return true;
}

std::shared_ptr<Cursor> SQLiteDatabase::query(const std::string& table, const std::vector<std::string>& columns,
                                              const std::string& whereClause,
                                              const std::vector<SQLiteValue>& whereArgs) {
    // Column expressions are joined as given, without quotes, so "count(*)" or "a AS b" work.
    // Example: {"id", "name"} gives "id, name"; an empty list gives "*".
    std::string columnList;
    for (const auto& column : columns) {
        if (!columnList.empty()) columnList += ", ";
        columnList += column;
    }
    if (columnList.empty()) columnList = "*";
    // Example: table events with clause "id = ?" gives SELECT id, name FROM "events" WHERE id = ?.
    std::string sql = "SELECT " + columnList + " FROM " + quoted(table) + whereSuffix(whereClause);
    trace(sql);
    auto lock = lockDatabaseConnection(connection_.get());
    // The lock ends when this call returns. The Cursor receives the connection, the bound
    // statement and the file name for reading the rows.
    auto statement = prepare(sql, pointers(whereArgs), kQuery, __LINE__);
    if (!statement) return nullptr;
    return std::make_shared<Cursor>(connection_, std::move(statement), name_);
}

std::int64_t SQLiteDatabase::insert(const std::string& table, const ContentValues& values) {
    std::string sql = "INSERT INTO " + quoted(table);
    std::vector<const SQLiteValue*> args;
    // An empty column list is not valid SQL, so no values becomes INSERT INTO "t" DEFAULT VALUES.
    if (values.isEmpty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string placeholders;
        // Names, placeholders and args grow in the same pass, so the n-th ? binds the n-th entry.
        // Example: {a: 1, b: "x"} gives ("a", "b") VALUES (?, ?).
        for (const auto& [key, value] : values.entries()) {
            if (!args.empty()) {
                names += ", ";
                placeholders += ", ";
            }
            names += quoted(key);
            placeholders += "?";
            args.push_back(&value);
        }
        sql += " (" + names + ") VALUES (" + placeholders + ")";
    }
    trace(sql);
    auto lock = lockDatabaseConnection(connection_.get());
    auto statement = prepare(sql, args, kInsert, __LINE__);
    if (!statement || !runToEnd(statement.get(), kInsert, __LINE__)) return -1;
    // Read under the same lock as the insert, so another thread's insert cannot replace the row id
    // in between.
    return static_cast<std::int64_t>(sqlite3_last_insert_rowid(connection_.get()));
}

int SQLiteDatabase::update(const std::string& table, const ContentValues& values, const std::string& whereClause,
                           const std::vector<SQLiteValue>& whereArgs) {
    // An UPDATE needs at least one SET item, so empty values are refused before any SQL is built.
    if (values.isEmpty()) {
        logFailure(kUpdate, __LINE__, "update of \"" + table + "\" without values");
        return -1;
    }
    std::string sql = "UPDATE " + quoted(table) + " SET ";
    std::vector<const SQLiteValue*> args;
    for (const auto& [key, value] : values.entries()) {
        if (!args.empty()) sql += ", ";
        sql += quoted(key) + " = ?";
        args.push_back(&value);
    }
    sql += whereSuffix(whereClause);
    // Where-arguments follow the SET values, matching the order of the ? marks in the text.
    // Example: SET "a" = ? WHERE id = ? binds a's value first, then the id.
    for (const auto& arg : whereArgs) args.push_back(&arg);
    trace(sql);
    auto lock = lockDatabaseConnection(connection_.get());
    auto statement = prepare(sql, args, kUpdate, __LINE__);
    if (!statement || !runToEnd(statement.get(), kUpdate, __LINE__)) return -1;
    // Counts only the rows this statement changed, read before the lock is released.
    return sqlite3_changes(connection_.get());
}

int SQLiteDatabase::deleteRows(const std::string& table, const std::string& whereClause,
                               const std::vector<SQLiteValue>& whereArgs) {
    // Example: an empty clause gives DELETE FROM "t", which removes every row.
    std::string sql = "DELETE FROM " + quoted(table) + whereSuffix(whereClause);
    trace(sql);
    auto lock = lockDatabaseConnection(connection_.get());
    auto statement = prepare(sql, pointers(whereArgs), kDelete, __LINE__);
    if (!statement || !runToEnd(statement.get(), kDelete, __LINE__)) return -1;
    return sqlite3_changes(connection_.get());
}

std::optional<std::int64_t> SQLiteDatabase::readIntegerPragma(const std::string& sql, const char* function,
                                                              const char* failure) {
    auto lock = lockDatabaseConnection(connection_.get());
    auto statement = prepare(sql, {}, function, __LINE__);
    if (!statement) return std::nullopt;
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        logSQLiteFailure(function, __LINE__, failure);
        return std::nullopt;
    }
    return sqlite3_column_int64(statement.get(), 0);
}

std::optional<int> SQLiteDatabase::getVersion() {
    const auto version = readIntegerPragma("PRAGMA user_version", kGetVersion, "reading the version failed: ");
    if (!version) return std::nullopt;
    return static_cast<int>(*version); // a 32-bit value in the file's header
}

bool SQLiteDatabase::setVersion(int version) {
    // PRAGMA takes no parameters; the text is built from an int only.
    std::string sql = "PRAGMA user_version = " + std::to_string(version);
    trace(sql);
    auto lock = lockDatabaseConnection(connection_.get());
    auto statement = prepare(sql, {}, kSetVersion, __LINE__);
    return statement && runToEnd(statement.get(), kSetVersion, __LINE__);
}

std::optional<std::int64_t> SQLiteDatabase::dataVersion() {
    return readIntegerPragma("PRAGMA data_version", kDataVersion, "reading the data version failed: ");
}

bool SQLiteDatabase::useWriteAheadLog(Synchronous level) {
    trace("PRAGMA journal_mode = WAL");
    auto lock = lockDatabaseConnection(connection_.get());
    auto statement = prepare("PRAGMA journal_mode = WAL", {}, kUseWriteAheadLog, __LINE__);
    if (!statement) return false;
    // The pragma answers the mode in force afterwards.
    if (sqlite3_step(statement.get()) != SQLITE_ROW) {
        logSQLiteFailure(kUseWriteAheadLog, __LINE__, "setting the journal mode failed: ");
        return false;
    }
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    // SQLite answers the mode in force even when it cannot switch, so the answer is compared with
    // "wal" ignoring case. Any other mode is logged as a warning.
    if (mode == nullptr || sqlite3_stricmp(mode, "wal") != 0) {
        const std::string kept = mode != nullptr ? mode : "unknown";
        GlobalLogger::shared().warning(
            [&] {
                return LogItems{"SQLiteDatabase ", name_, ": the journal mode stays ", kept};
            },
            kLogSource, kUseWriteAheadLog, __LINE__);
        return false;
    }
    statement.reset();
    // The level is set only once WAL is in force. A failure here answers false even though the
    // file stays in WAL mode.
    const std::string pragma = level == Synchronous::normal ? "PRAGMA synchronous = NORMAL"
                                                            : "PRAGMA synchronous = FULL";
    trace(pragma);
    auto sync = prepare(pragma, {}, kUseWriteAheadLog, __LINE__);
    return sync && runToEnd(sync.get(), kUseWriteAheadLog, __LINE__);
}

std::int64_t SQLiteDatabase::totalChanges() {
    // Counts rows changed through this connection by any thread since it was opened.
    return sqlite3_total_changes64(connection_.get());
}

bool SQLiteDatabase::inTransaction() {
    // Autocommit is off exactly while a BEGIN has not yet been ended by COMMIT or ROLLBACK.
    return sqlite3_get_autocommit(connection_.get()) == 0;
}

Cursor::Statement SQLiteDatabase::prepare(const std::string& sql, const std::vector<const SQLiteValue*>& args,
                                          const char* function, int line) {
    auto statement = prepareUnbound(sql, args.size(), function, line);
    if (!statement) return statement;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy each text, because a
        // query's cursor steps the statement after the caller's arguments may be gone.
        if (bind(statement.get(), static_cast<int>(i) + 1, *args[i], SQLITE_TRANSIENT) != SQLITE_OK) {
            logSQLiteFailure(function, line, "binding value " + std::to_string(i + 1) + " failed: ");
            // The partly bound statement is given up through its own handle when this returns.
            return Cursor::Statement(nullptr, SQLiteStatementRelease{});
        }
    }
    return statement;
}

int SQLiteDatabase::executeChange(std::string_view sql, std::initializer_list<SQLiteArgument> args) {
    trace(sql);
    auto lock = lockDatabaseConnection(connection_.get());
    // Reuses a kept statement for this exact text when there is one.
    auto statement = prepareUnbound(sql, args.size(), kExecuteChange, __LINE__);
    if (!statement) return -1;
    int index = 0;
    for (const auto& arg : args) {
        ++index;
        // The texts outlive the statement's use: it is reset, its values
        // cleared, before this call returns.
        if (bind(statement.get(), index, arg, SQLITE_STATIC) != SQLITE_OK) {
            logSQLiteFailure(kExecuteChange, __LINE__, "binding value " + std::to_string(index) + " failed: ");
            return -1;
        }
    }
    // The change count is read under the same lock, so it belongs to this statement.
    if (!runToEnd(statement.get(), kExecuteChange, __LINE__)) return -1;
    return sqlite3_changes(connection_.get());
}

Cursor::Statement SQLiteDatabase::prepareUnbound(std::string_view sql, std::size_t parameterCount, const char* function,
                                                 int line) {
    auto failed = [] { return Cursor::Statement(nullptr, SQLiteStatementRelease{}); };
    // Every statement handed out here, kept or new, gets the cache's release as its deleter, so
    // dropping the handle passes it to the cache.
    auto release = statements_->release();
    // take(sql) answers a kept statement for this text, or an empty handle.
    Cursor::Statement statement(statements_->take(sql), std::move(release));
    if (!statement) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(connection_.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
        if (rc != SQLITE_OK) {
            // sqlite3_finalize does nothing when given a null statement.
            sqlite3_finalize(raw);
            logSQLiteFailure(function, line, "preparing failed: ");
            return failed();
        }
        // raw is null when the text holds only blanks or comments.
        if (raw == nullptr || (tail != nullptr && !onlyBlanks(tail, sql.data() + sql.size()))) {
            // Text after the first statement would be silently ignored.
            sqlite3_finalize(raw);
            logFailure(function, line, "the SQL text must hold exactly one statement");
            return failed();
        }
        statement.reset(raw);
    }
    // Counts up to the highest parameter index, so a mismatch is caught before binding. Example:
    // WHERE a = ? AND b = ? with one argument gives 2 against 1 and fails.
    int expected = sqlite3_bind_parameter_count(statement.get());
    if (expected != static_cast<int>(parameterCount)) {
        logFailure(function, line,
                   "the statement has " + std::to_string(expected) + " parameters but " +
                       std::to_string(parameterCount) + " values were given");
        return failed();
    }
    return statement;
}

bool SQLiteDatabase::runToEnd(sqlite3_stmt* statement, const char* function, int line) {
    int rc;
    // A change statement normally answers no row; any rows it does answer are stepped past.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) return true;
    logSQLiteFailure(function, line, "the statement failed: ");
    return false;
}

void SQLiteDatabase::logFailure(const char* function, int line, const std::string& what) const {
    GlobalLogger::shared().error(
        [&] {
            return LogItems{"SQLiteDatabase ", name_, ": ", what};
        },
        kLogSource, function, line);
}

void SQLiteDatabase::logSQLiteFailure(const char* function, int line, const std::string& what) const {
    GlobalLogger::shared().error(
        [&] {
            // sqlite3_errmsg reports the connection's most recent failure, which is why callers
            // hold the mutex until this is logged.
            return LogItems{"SQLiteDatabase ", name_, ": ", what, sqlite3_errmsg(connection_.get())};
        },
        kLogSource, function, line);
}

void SQLiteDatabase::trace(std::string_view sql) const {
    // Only the SQL text with its ? marks is logged, so bound values never appear.
    if (debug_) {
        GlobalLogger::shared().debug(
            [&] {
                return LogItems{"SQLiteDatabase ", name_, ": ", std::string(sql)};
            },
            kLogSource, "trace(sql:)", __LINE__);
    }
}

} // namespace orvane
