#pragma once

#include "OrvaneCommon/SQLiteOpenHelper.hpp"

#include <memory>
#include <string>

struct sqlite3;

namespace orvane {
class DispatchQueue;
}

namespace vaylo {

// VayloConnection's database: one SQLite connection to the file
// "vaylo-connection" in the application-support folder of the installed
// platform's Files (mode 0600, that Files' SQLite VFS, a 5 s busy timeout),
// opened on first use and kept for the manager's life, with the five
// motion-analysis tables of VayloDbConstants, and the serial queue on which
// every statement on it runs.
//
// Durability: write-ahead log with synchronous NORMAL. A statement that
// returned survives a crash or kill of the process; a power cut (or an OS
// crash) may lose the last commits before the next checkpoint, never more,
// and never leaves the file damaged. Motion rows are worth less than the
// fsync a commit would cost.
//
// Threads: every operation may be called from any thread. Statements on
// databasePointer() run only inside blocks on dbQueue(), one at a time.
class VayloDbManager : public orvane::SQLiteOpenHelper {
public:
    static constexpr const char* kDatabaseName = "vaylo-connection";

    // The database in the installed platform's application-support folder;
    // nothing is opened yet. REQUIRES: a platform is installed.
    VayloDbManager();
    ~VayloDbManager() override;

    // The process's manager. A manager made before the platform was installed
    // again is replaced by a new one on the new platform's files (each test's
    // World gets its own database). Thread-safe.
    static std::shared_ptr<VayloDbManager> shared();
    // Drops the process's manager; the next shared() makes a new one.
    static void resetSharedForTesting();

    // The open connection, opened (and its tables created) on the first call;
    // null when it cannot be opened (logged; the next call tries again).
    // Valid while this manager lives. REQUIRES: statements on it run inside
    // a block on dbQueue().
    sqlite3* databasePointer();

    // The serial queue of the statements on the connection: a store runs
    // each statement in a synchronous block on it (a sync from a block that
    // already runs on it runs inline).
    const std::shared_ptr<orvane::DispatchQueue>& dbQueue() const { return dbQueue_; }

    // Drops the table `name` (quoted as an identifier) when it is there, on
    // dbQueue(). Answers true when no such table is left, false when the
    // database cannot be opened or the statement fails (logged).
    bool dropTable(const std::string& name);

    // NORMAL: see Durability above.
    orvane::SQLiteDatabase::Synchronous synchronousLevel() const override {
        return orvane::SQLiteDatabase::Synchronous::normal;
    }

protected:
    // Creates the five tables and their indexes.
    bool onCreate(orvane::SQLiteDatabase& db) override;

private:
    const std::shared_ptr<orvane::DispatchQueue> dbQueue_;
};

} // namespace vaylo
