#pragma once

#include "OrvaneCommon/SQLiteDatabase.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {
class Files;
}

namespace orvane {

// Base of a store kept in an SQLite database of its own. The database is
// opened on the first getDatabase() (creating the file, mode 0600, when it
// is missing) and stays open for the helper's life.
//
// When the database is new, onCreate(db) runs once, before any caller gets
// the database. "New" means its schema version (PRAGMA user_version) is 0:
// onCreate then runs inside one transaction (BEGIN IMMEDIATE ... COMMIT) that
// also sets the version to 1, so it never runs again for that file, not even
// from another helper object or a later process, and a crash in the middle
// leaves a file on which it runs again. The version is set to 1 whatever
// onCreate's own statements answered: a store whose table could not be
// created meets the missing table in its later statements. But when BEGIN,
// the version write or COMMIT fails, or onCreate throws, the transaction is
// rolled back: the version stays 0, getDatabase() answers nullptr with one
// error logged, and the next getDatabase() opens the file and runs onCreate
// again.
//
// The database opens with the SQLite VFS that the installed platform's Files
// names (platform::Files::sqliteVfsName), read at each opening; once its
// schema is ready it is put in write-ahead-log mode with the store's
// synchronousLevel() (SQLiteDatabase::useWriteAheadLog; every commit synced
// unless the store says otherwise): beside the file lie "<name>-wal" and
// "<name>-shm" while it is open, and the log stays after a crash until the
// next opening copies it back. A file whose mode cannot be set is used with
// its rollback journal.
//
// Threads: getDatabase() may be called from any thread; the first call opens
// the database (and runs onCreate) on the caller's thread while the others
// wait. The database answered is safe to use from any thread.
class SQLiteOpenHelper {
public:
    // A database named `dbName` in the application-support folder of the
    // installed platform's Files service (read at construction). `debug` logs
    // every statement's text at debug level.
    SQLiteOpenHelper(std::string dbName, bool debug);
    // A database named `dbName` in `folder` (created when missing). The
    // installed platform's Files, if any, still names the VFS.
    SQLiteOpenHelper(std::string dbName, bool debug, std::filesystem::path folder);
    virtual ~SQLiteOpenHelper();
    SQLiteOpenHelper(const SQLiteOpenHelper&) = delete;
    SQLiteOpenHelper& operator=(const SQLiteOpenHelper&) = delete;

    // The open database, or nullptr when it cannot be opened or prepared
    // (logged once per attempt; the next call tries again). A name that is
    // empty, holds a '/' or a NUL, or is "." or "..", is refused: the file
    // always lies directly in the helper's folder.
    std::shared_ptr<SQLiteDatabase> getDatabase();

    const std::string& getDatabaseName() const { return dbName_; }

    // The synchronous level the database is given at each opening: full
    // unless the store overrides it (and says in its header what a power
    // cut may then lose).
    virtual SQLiteDatabase::Synchronous synchronousLevel() const { return SQLiteDatabase::Synchronous::full; }

protected:
    // Creates the schema of a new database. Runs inside a transaction, on the
    // thread of the first getDatabase(), before that call returns.
    // REQUIRES: use `db` only; do not call getDatabase(), and do not begin or
    // end a transaction.
    virtual void onCreate(SQLiteDatabase& db) = 0;

private:
    std::optional<std::filesystem::path> folder() const;
    // Runs onCreate on a new database. Answers false on failure (logged),
    // with the transaction rolled back.
    bool prepareSchema(SQLiteDatabase& db);

    const std::string dbName_;
    const bool debug_;
    const std::optional<std::filesystem::path> folder_;
    const std::shared_ptr<platform::Files> files_;

    std::mutex mutex_;
    std::shared_ptr<SQLiteDatabase> database_; // guarded by mutex_
};

} // namespace orvane
