#pragma once

#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneCommon/SQLiteOpenHelper.hpp"
#include "OrvaneCommon/TimeProvider.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace orvane {
class DispatchQueue;
}

namespace vaylo {

// The on-device queue of analytics records waiting for upload: table "logs"
// of the database "logs" in the application-support folder, one row per
// record (its JSON text, its insertion time in seconds since 1970 from the
// store's clock, and its status: 0 waiting, 1 part of an upload under way).
//
// Durability: the database runs in write-ahead-log mode with synchronous
// NORMAL. A record whose saveLog() returned, or whose completion was called,
// survives a crash or kill of the process; a power cut (or an OS crash) may
// lose the last commits before the next checkpoint, never more, and never
// leaves the file damaged: what remains is the commits up to some point, in
// order. Records are worth less than the fsync a commit would cost.
//
// Every value reaches SQL through a bound parameter (LIMIT and id lists
// too); the insert's statement is prepared once and kept by the database.
//
// Failures: without a database (it cannot be opened; SQLiteOpenHelper logs
// that) every operation answers its failure value (-1, an empty list,
// false) and writes nothing more; a missing table or a failed statement
// answers the same, with the database's error line.
//
// Threads: no lock of its own besides the group commit's list; operations
// run on their caller's thread (SQLiteDatabase serialises the statements).
// The analytics manager calls them on its work queue.
//
// Ownership: the analytics manager owns the one store of its file. There is
// no process-wide store: a second one over the same file would be a second
// connection with a group-commit list of its own.
class DbLogManager : public orvane::SQLiteOpenHelper, public std::enable_shared_from_this<DbLogManager> {
public:
    // One row read back: id, insertion date (seconds since 1970) and text.
    using LogRow = std::tuple<std::int64_t, double, std::string>;
    // Called once a record queued by saveLogInGroup is committed, with its
    // row id, or with -1 when it could not be stored.
    using SavedCompletion = std::function<void(std::int64_t)>;

    static constexpr int NB_OLD_LOGS_TO_REMOVE = 100;
    static constexpr const char* TABLE_NAME = "logs";
    static constexpr const char* kDatabaseName = "logs";
    static constexpr const char* idColumn = "id";
    static constexpr const char* dateColummn = "date";
    static constexpr const char* logColumn = "log";
    static constexpr const char* statusColumn = "status";

    // The store of the database "logs" in the installed platform's
    // application-support folder, reading the time from `timeProvider`.
    // REQUIRES: timeProvider is not null.
    explicit DbLogManager(std::shared_ptr<const orvane::TimeProvider> timeProvider);
    // The same, in `folder` (for measurements on a given disk).
    DbLogManager(std::shared_ptr<const orvane::TimeProvider> timeProvider, std::filesystem::path folder);
    ~DbLogManager() override;

    // Stores `log` with status 0 in its own transaction. Answers the new row
    // id, or -1.
    virtual std::int64_t saveLog(const std::string& log);
    // The number of rows with status 0, or -1 (also when the count cannot be
    // read).
    virtual int countLogsToPush();
    // At most `nbMax` rows with status 0, oldest first (a negative `nbMax`:
    // all of them); rows holding a NULL are skipped. Empty on failure.
    virtual std::vector<LogRow> getLogOrderedByDate(int nbMax);
    // Sets `status` on the rows of `ids`. Answers the number of rows
    // changed, or -1.
    virtual int updateLogsStatus(const std::vector<std::int64_t>& ids, int status);
    // Writes "will delete logs (<ids>)" to the standard output, then deletes
    // the rows of `ids`. Answers the number of rows deleted, or -1.
    virtual int deleteLogs(const std::vector<std::int64_t>& ids);
    // Deletes the 100 oldest rows, of any status, whose text contains none of
    // BEACON_NOTIFICATION, GEOFENCE_ZONE_NOTIFICATION,
    // BEACON_WELCOME_NOTIFICATION, GEOFENCE_ZONE_WELCOME_NOTIFICATION,
    // BEACON_ALERT, GEOFENCE_ZONE_ALERT and REDIRECT, matched as SQLite's
    // LIKE matches: ignoring ASCII case, "_" standing for any character.
    // Answers true when at least one row was deleted.
    virtual bool removeOldUnnecessaryLogs();
    // Sets every row of status 1 back to 0: the rows of an upload that
    // never ended (the process stopped before its answer). Answers the
    // number of rows changed, or -1.
    virtual int resetLogsInUpload();

    // Stores `logs` in one transaction, in order. Answers each one's row id,
    // or -1 for each when the transaction failed; then every record is tried
    // again alone, so that a record that can be stored is. The group commit
    // writes through it (a subclass sees every record stored).
    virtual std::vector<std::int64_t> saveLogs(const std::vector<std::string>& logs);

    // Group commit: queues `log` and answers at once. The records queued
    // before the queue's next write runs share its transaction; each
    // `completion` is called on the queue once that transaction has
    // committed (never before), with the record's row id or -1. `queue` is
    // the store's work queue: null for DispatchQueueUtils::userInitiated().
    // Thread-safe. REQUIRES: the store is held by a std::shared_ptr; when it
    // is gone before the write runs, the completions get -1.
    void saveLogInGroup(std::string log, SavedCompletion completion,
                        std::shared_ptr<orvane::DispatchQueue> queue = nullptr);

    // NORMAL: see Durability above.
    orvane::SQLiteDatabase::Synchronous synchronousLevel() const override {
        return orvane::SQLiteDatabase::Synchronous::normal;
    }

protected:
    bool onCreate(orvane::SQLiteDatabase& db) override;

private:
    struct Waiting {
        std::string log;
        SavedCompletion completion;
    };
    // The records queued for the next group write. Shared with the posted
    // write, which may outlive the store.
    struct Group {
        std::mutex mutex;
        std::vector<Waiting> waiting; // guarded by mutex
        bool writePosted = false;     // guarded by mutex
    };

    // Inserts one row; REQUIRES: `db` is the store's database.
    std::int64_t insertLog(orvane::SQLiteDatabase& db, const std::string& log);
    // Writes the records queued so far into `store` (gone: each gets -1).
    static void writeWaiting(const std::shared_ptr<DbLogManager>& store, Group& group);

    const std::shared_ptr<const orvane::TimeProvider> timeProvider_;
    const std::shared_ptr<Group> group_;
};

} // namespace vaylo
