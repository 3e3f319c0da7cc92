/*
 * Keeps analytics records as rows of one SQLite table, reached through the database that
 * SQLiteOpenHelper opens. Each operation first fetches that database and answers its failure value
 * when there is none. Single reads and writes are plain statements with bound arguments. The group
 * commit works differently: saveLogInGroup appends a record to a list shared under a mutex and
 * posts at most one write at a time; writeWaiting then takes the whole list, stores it through
 * saveLogs in one transaction and calls each completion with its row id. Status 0 marks a row as
 * waiting and 1 as part of an upload, and batches read only status 0 rows.
 */
#include "VayloAnalytics/DbLogManager.hpp"

#include "OrvaneCommon/ContentValues.hpp"
#include "OrvaneCommon/Cursor.hpp"
#include "OrvaneCommon/DispatchQueue.hpp"
#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/SQLiteValue.hpp"

#include <cstddef>
#include <iostream>
#include <utility>

namespace vaylo {
namespace {

using orvane::SQLiteDatabase;
using orvane::SQLiteValue;

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS \"logs\"\n"
                                     "(\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
                                     "\"date\" REAL NOT NULL,\n"
                                     "\"log\" TEXT NOT NULL,\n"
                                     "\"status\" INTEGER NOT NULL DEFAULT (0));";

// Batches and counts read the waiting rows by date: an index of their own,
// beside the table.
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS \"logs_by_status_and_date\" ON \"logs\" (\"status\", \"date\")";

// WHERE clauses without the keyword, as the query helpers take them. In kOldestWaiting the LIMIT
// is a bound argument, and SQLite reads a negative LIMIT as no limit.
constexpr const char* kWaiting = "status = 0";
constexpr const char* kInUpload = "status = 1";
constexpr const char* kOldestWaiting = "status = 0 ORDER BY date ASC LIMIT ?";

// The trim: the 100 oldest rows whose text holds none of the protected
// kinds' names, selected by id (a DELETE takes no ORDER BY or LIMIT here).
// The patterns are bound in the order of kProtectedPatterns.
constexpr const char* kTrim = "id IN (SELECT id FROM \"logs\" WHERE `log` NOT LIKE ?\n"
                              "AND `log` NOT LIKE ?\n"
                              "AND `log` NOT LIKE ?\n"
                              "AND `log` NOT LIKE ?\n"
                              "AND `log` NOT LIKE ?\n"
                              "AND `log` NOT LIKE ?\n"
                              "AND `log` NOT LIKE ?\n"
                              "ORDER BY `date` ASC\n"
                              "LIMIT ?)";
// Seven patterns, one for each NOT LIKE placeholder of kTrim and in the same order;
// removeOldUnnecessaryLogs binds the row count after them for the LIMIT.
constexpr const char* kProtectedPatterns[] = {
    "%BEACON_NOTIFICATION%",
    "%GEOFENCE_ZONE_NOTIFICATION%",
    "%BEACON_WELCOME_NOTIFICATION%",
    "%GEOFENCE_ZONE_WELCOME_NOTIFICATION%",
    "%BEACON_ALERT%",
    "%GEOFENCE_ZONE_ALERT%",
    "%REDIRECT%",
};

// "(1,2,3)": the ids as the standard-output line writes them.
std::string idList(const std::vector<std::int64_t>& ids) {
    // Example: ids {4, 7} give "(4,7)" and no ids give "()".
    std::string text = "(";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(ids[i]);
    }
    text += ')';
    return text;
}

// "id in (?,?,?)" and the ids as its arguments.
std::string whereIdIn(std::size_t count) {
    // Example: count 3 gives "id in (?,?,?)", and count 0 gives "id in ()".
    std::string clause = "id in (";
    for (std::size_t i = 0; i < count; ++i) clause += i == 0 ? "?" : ",?";
    clause += ')';
    return clause;
}

// One SQLiteValue per id, in the same order as the placeholders of whereIdIn(ids.size()).
std::vector<SQLiteValue> idArguments(const std::vector<std::int64_t>& ids) {
    return {ids.begin(), ids.end()};
}

} // namespace

// group_ is made here and captured by each posted group write, so the waiting list can outlive the
// store.
DbLogManager::DbLogManager(std::shared_ptr<const orvane::TimeProvider> timeProvider)
    : SQLiteOpenHelper(kDatabaseName, false),
      timeProvider_(std::move(timeProvider)),
      group_(std::make_shared<Group>()) {}

DbLogManager::DbLogManager(std::shared_ptr<const orvane::TimeProvider> timeProvider, std::filesystem::path folder)
    : SQLiteOpenHelper(kDatabaseName, false, std::move(folder)),
      timeProvider_(std::move(timeProvider)),
      group_(std::make_shared<Group>()) {}

DbLogManager::~DbLogManager() = default;

bool DbLogManager::onCreate(SQLiteDatabase& db) {
    // Only a failure to create the table makes the creation fail; the index's result is ignored.
    if (!db.execSQL(kCreateTable)) {
        std::cout << "The table (logs) has not been created..." << std::endl;
        return false;
    }
    // Without it, batches and counts scan the table: slower, not wrong.
    (void)db.execSQL(kCreateIndex);
    return true;
}

// The status column takes its default 0. The date comes from the store's own clock, not from the
// record. The answer is db.insert's, and saveLogs treats a negative one as failure.
std::int64_t DbLogManager::insertLog(SQLiteDatabase& db, const std::string& log) {
    orvane::ContentValues values;
    values.put(dateColummn, timeProvider_->getTime());
    values.put(logColumn, log);
    return db.insert(TABLE_NAME, values);
}

std::int64_t DbLogManager::saveLog(const std::string& log) {
    auto db = getDatabase();
    if (!db) return -1;
    return insertLog(*db, log);
}

int DbLogManager::countLogsToPush() {
    auto db = getDatabase();
    if (!db) return -1;
    auto cursor = db->query(TABLE_NAME, {"COUNT(id)"}, kWaiting);
    // A failed query, a cursor with no row, or an unreadable count all give -1.
    if (!cursor || !cursor->moveToNext()) return -1;
    return cursor->getInt(0).value_or(-1);
}

std::vector<DbLogManager::LogRow> DbLogManager::getLogOrderedByDate(int nbMax) {
    std::vector<LogRow> rows;
    auto db = getDatabase();
    if (!db) return rows;
    auto cursor =
        db->query(TABLE_NAME, {idColumn, dateColummn, logColumn}, kOldestWaiting, {SQLiteValue{std::int64_t{nbMax}}});
    if (!cursor) return rows;
    while (cursor->moveToNext()) {
        auto id = cursor->getInt64(0);
        auto date = cursor->getDouble(1);
        auto log = cursor->getString(2);
        // A row is skipped when any of its three columns does not read back; the rows after it are
        // still collected.
        if (!id || !date || !log) continue;
        rows.emplace_back(*id, *date, std::move(*log));
    }
    return rows;
}

int DbLogManager::updateLogsStatus(const std::vector<std::int64_t>& ids, int status) {
    auto db = getDatabase();
    if (!db) return -1;
    orvane::ContentValues values;
    values.put(statusColumn, status);
    return db->update(TABLE_NAME, values, whereIdIn(ids.size()), idArguments(ids));
}

int DbLogManager::deleteLogs(const std::vector<std::int64_t>& ids) {
    auto db = getDatabase();
    if (!db) return -1;
    std::cout << "will delete logs " << idList(ids) << std::endl;
    return db->deleteRows(TABLE_NAME, whereIdIn(ids.size()), idArguments(ids));
}

bool DbLogManager::removeOldUnnecessaryLogs() {
    auto db = getDatabase();
    if (!db) return false;
    // Arguments: the seven patterns, then NB_OLD_LOGS_TO_REMOVE (100) for the subquery's LIMIT.
    std::vector<SQLiteValue> arguments(std::begin(kProtectedPatterns), std::end(kProtectedPatterns));
    arguments.emplace_back(std::int64_t{NB_OLD_LOGS_TO_REMOVE});
    // A failed delete (negative) and a delete of no row both answer false.
    return db->deleteRows(TABLE_NAME, kTrim, arguments) > 0;
}

int DbLogManager::resetLogsInUpload() {
    auto db = getDatabase();
    if (!db) return -1;
    orvane::ContentValues values;
    values.put(statusColumn, 0);
    return db->update(TABLE_NAME, values, kInUpload);
}

std::vector<std::int64_t> DbLogManager::saveLogs(const std::vector<std::string>& logs) {
    std::vector<std::int64_t> ids(logs.size(), -1);
    auto db = getDatabase();
    if (!db || logs.empty()) return ids;
    // A single record skips the transaction. BEGIN IMMEDIATE takes the write lock at once; if it
    // fails, the records go through the one-by-one path below.
    if (logs.size() > 1 && db->execSQL("BEGIN IMMEDIATE")) {
        bool ok = true;
        // The loop stops at the first failed insert. After a rollback, the ids it wrote are
        // overwritten by the one-by-one pass.
        for (std::size_t i = 0; ok && i < logs.size(); ++i) {
            ids[i] = insertLog(*db, logs[i]);
            ok = ids[i] >= 0;
        }
        ok = ok && db->execSQL("COMMIT");
        if (ok) return ids;
        // A failed COMMIT may already have ended the transaction, so ROLLBACK is sent only while
        // one is still open.
        if (db->inTransaction()) (void)db->execSQL("ROLLBACK");
    }
    // One record, or a group that could not be written together: each one
    // alone, so that one bad record or a passing fault costs no other.
    for (std::size_t i = 0; i < logs.size(); ++i) ids[i] = insertLog(*db, logs[i]);
    return ids;
}

void DbLogManager::saveLogInGroup(std::string log, SavedCompletion completion,
                                  std::shared_ptr<orvane::DispatchQueue> queue) {
    {
        // writePosted keeps a single write in flight. A record queued while one is posted joins
        // its batch and posts nothing.
        std::lock_guard lock(group_->mutex);
        group_->waiting.push_back(Waiting{std::move(log), std::move(completion)});
        if (group_->writePosted) return;
        group_->writePosted = true;
    }
    // The write holds the store only weakly, so a queued write never keeps the store alive. It
    // holds the group strongly, so the completions still run.
    if (!queue) queue = orvane::DispatchQueueUtils::userInitiated();
    queue->async([weak = weak_from_this(), group = group_] { writeWaiting(weak.lock(), *group); });
}

void DbLogManager::writeWaiting(const std::shared_ptr<DbLogManager>& store, Group& group) {
    std::vector<Waiting> waiting;
    {
        std::lock_guard lock(group.mutex);
        // The list is swapped out and the flag cleared under the same lock. A record queued after
        // this point posts a new write, and no record is left behind unposted.
        waiting.swap(group.waiting);
        group.writePosted = false;
    }
    // Stays all -1 when the store is gone, so every completion still gets called.
    std::vector<std::int64_t> ids(waiting.size(), -1);
    if (store) {
        std::vector<std::string> logs;
        logs.reserve(waiting.size());
        for (auto& record : waiting) logs.push_back(std::move(record.log));
        ids = store->saveLogs(logs);
    }
    // Completions run outside the lock, on the queue that ran the write, in the order their
    // records were queued.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].completion) waiting[i].completion(ids[i]);
    }
}

} // namespace vaylo
