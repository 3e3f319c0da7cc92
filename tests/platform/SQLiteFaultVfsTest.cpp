/*
 * Tests a fault-injecting SQLite VFS that is one shared instance for the whole process. A fixture
 * opens a database in a temporary folder, either through that VFS or through SQLite's default one,
 * and small helpers run SQL and read back row counts, integrity results and stored values. Each
 * test arms faults on the VFS (a single failing write or sync, failures from now on, failing
 * locks, power cuts), drives inserts, then heals it and reopens the file to check what survived.
 * Because the instance is shared, a fault left armed would leak into later tests, so the fixture
 * heals it before and after every test.
 */
#include "platform/sim/SQLiteFaultVfs.hpp"
#include "platform/sim/SimFiles.hpp"
#include "support/TemporaryFolder.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using platform::sim::SQLiteFaultVfs;
using Operation = platform::sim::SQLiteFaultVfs::Operation;
using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

class SQLiteFaultVfsTest : public ::testing::Test {
protected:
    // Heals first, so whatever a previous test armed is gone before this test opens anything.
    void SetUp() override {
        root_ = temporary_.path();
        ASSERT_FALSE(root_.empty());
        vfs.heal();
    }
    void TearDown() override { vfs.heal(); }

    // A connection to the test's database, on the fault VFS unless told otherwise.
    Connection open(bool onFaultVfs = true) {
        sqlite3* raw = nullptr;
        // A null VFS name makes SQLite use its default VFS, so open(false) reads the file with no
        // faults and no power state in the way. The open's own result code is not checked; callers
        // assert on the handle or on later statements.
        sqlite3_open_v2((root_ / "test.db").c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        onFaultVfs ? vfs.name().c_str() : nullptr);
        // sqlite3_close_v2 is the deleter, so reset() or leaving scope closes the connection.
        return Connection(raw, sqlite3_close_v2);
    }

    // Returns the raw result, which may be an extended code; tests that expect an I/O error mask
    // it with 0xFF to keep the primary code.
    static int exec(const Connection& db, const std::string& sql) {
        return sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr);
    }

    static int rowCount(const Connection& db) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT COUNT(*) FROM t", -1, &statement, nullptr);
        // -1 marks a failed query, for example a missing table, so it cannot be mistaken for an
        // empty table.
        int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    }

    static std::string integrity(const Connection& db) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check", -1, &statement, nullptr);
        std::string answer = sqlite3_step(statement) == SQLITE_ROW
                                 ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                                 : "no answer";
        sqlite3_finalize(statement);
        return answer;
    }

    static std::vector<int> values(const Connection& db) {
        std::vector<int> found;
        sqlite3_stmt* statement = nullptr;
        // Ordering by rowid gives the values in insertion order, which the power-cut test needs
        // for its prefix check.
        sqlite3_prepare_v2(db.get(), "SELECT v FROM t ORDER BY rowid", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) found.push_back(sqlite3_column_int(statement, 0));
        sqlite3_finalize(statement);
        return found;
    }

    // A reference to the process-wide instance, not a copy, which is why SetUp and TearDown heal
    // it.
    SQLiteFaultVfs& vfs = SQLiteFaultVfs::shared();
    testsupport::TemporaryFolder temporary_{"orvane-vfs"};
    fs::path root_;
};

TEST_F(SQLiteFaultVfsTest, AWriteOrSyncFailsOnCueAndWhatWasCommittedSurvivesAReopen) {
    auto db = open();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(exec(db, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('committed')"), SQLITE_OK);

    // The same check runs once for write and once for sync: failNth(operation, 1) fails only the
    // next call, so the first insert gets an I/O error and the one after it commits.
    for (Operation operation : {Operation::write, Operation::sync}) {
        SCOPED_TRACE(operation == Operation::write ? "write" : "sync");
        const std::size_t before = vfs.calls(operation);
        vfs.failNth(operation, 1);
        // Masking with 0xFF turns an extended code such as SQLITE_IOERR_WRITE into SQLITE_IOERR.
        EXPECT_EQ(exec(db, "INSERT INTO t VALUES ('lost')") & 0xFF, SQLITE_IOERR);
        // A rise in the call count proves the failing statement really reached the VFS operation
        // under test.
        EXPECT_GT(vfs.calls(operation), before);
        EXPECT_EQ(exec(db, "INSERT INTO t VALUES ('kept')"), SQLITE_OK) << "the fault fired once";
    }

    // Every sync now fails, so both inserts fail. The connection is closed while the fault is
    // still armed, and only then is the VFS healed.
    vfs.failFromNow(Operation::sync);
    EXPECT_NE(exec(db, "INSERT INTO t VALUES ('lost')"), SQLITE_OK);
    EXPECT_NE(exec(db, "INSERT INTO t VALUES ('lost')"), SQLITE_OK);
    db.reset();
    vfs.heal();

    // Reopened on the default VFS. The expected 3 rows are 'committed' plus one 'kept' row from
    // each loop pass; none of the 'lost' rows may appear.
    auto reopened = open(false);
    EXPECT_EQ(rowCount(reopened), 3) << "the committed row and the two written after each fault";
    EXPECT_EQ(exec(reopened, "PRAGMA integrity_check"), SQLITE_OK);
}

TEST_F(SQLiteFaultVfsTest, ALockFaultStopsWritersAtOnceWhileReadsGoOn) {
    // With a rollback journal the write lock is the file's; with a
    // write-ahead log it is the log index's.
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        // Removing the database and its -wal and -shm companions gives each journal mode a fresh
        // file.
        fs::remove(root_ / "test.db");
        fs::remove(root_ / "test.db-wal");
        fs::remove(root_ / "test.db-shm");
        auto db = open();
        ASSERT_EQ(exec(db, std::string("PRAGMA journal_mode = ") + mode), SQLITE_OK);
        ASSERT_EQ(exec(db, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a')"), SQLITE_OK);
        // With locks failing, BEGIN IMMEDIATE cannot take the write lock, and neither can an
        // autocommit insert, yet the following read still counts the single row.
        vfs.failFromNow(Operation::lock);
        EXPECT_EQ(exec(db, "BEGIN IMMEDIATE") & 0xFF, SQLITE_IOERR);
        EXPECT_EQ(exec(db, "INSERT INTO t VALUES ('b')") & 0xFF, SQLITE_IOERR);
        EXPECT_EQ(rowCount(db), 1);
        vfs.heal();
        // After healing, the same write goes through, so the lock fault left nothing half-done.
        EXPECT_EQ(exec(db, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('b'); COMMIT"), SQLITE_OK);
        EXPECT_EQ(rowCount(db), 2);
    }
}

TEST_F(SQLiteFaultVfsTest, APowerCutKeepsWhatEachSynchronousLevelPromisesAndAnIntactDatabase) {
    // A write-ahead log checkpointed every few pages, so that cuts meet
    // checkpoints and restarts of the log too.
    struct Case {
        const char* name;
        const char* synchronous;
        // When set, the cut is armed before the loop at call n of that operation; when empty, the
        // power is cut only after all the inserts.
        std::optional<Operation> cutBefore; // none: the power goes after every commit
        int n;
        bool viaSimFiles; // the world's power cut reaches the databases
    };
    const Case cases[] = {
        {"FULL, after the commits", "FULL", std::nullopt, 0, false},
        {"FULL, inside a write", "FULL", Operation::write, 37, false},
        {"FULL, inside a later write", "FULL", Operation::write, 91, false},
        {"FULL, inside a sync", "FULL", Operation::sync, 23, false},
        {"FULL, at a write lock", "FULL", Operation::lock, 17, false},
        {"NORMAL, after the commits", "NORMAL", std::nullopt, 0, true},
        {"NORMAL, inside a write", "NORMAL", Operation::write, 61, false},
        {"NORMAL, inside a sync", "NORMAL", Operation::sync, 3, false},
    };
    // With 900-byte rows and a checkpoint every 4 pages, 40 commits pass through several
    // checkpoints and log restarts, so the cut points in the table land at varied places.
    constexpr int kCommits = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vfs.heal();
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(root_ / (std::string("test.db") + suffix));
        int committed = 0;
        {
            // The SimFiles object lives only in this block; its end must heal the VFS before the
            // reopen below, as the last test checks.
            platform::sim::SimFiles files(root_);
            files.useSQLiteFaultVfs();
            auto db = open();
            ASSERT_EQ(exec(db, std::string("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 4; "
                                           "PRAGMA synchronous = ") +
                                   c.synchronous + "; CREATE TABLE t (v INTEGER, pad TEXT)"),
                      SQLITE_OK);
            if (c.cutBefore) vfs.cutPowerBefore(*c.cutBefore, c.n);
            // committed holds the last insert that returned SQLITE_OK. The loop stops at the first
            // failure, because after a cut no later insert could succeed.
            for (int i = 1; i <= kCommits; ++i) {
                if (exec(db, "INSERT INTO t VALUES (" + std::to_string(i) + ", zeroblob(900))") != SQLITE_OK) break;
                committed = i;
            }
            if (c.cutBefore) {
                EXPECT_FALSE(vfs.hasPower()) << "the cut came within the commits";
                EXPECT_LT(committed, kCommits);
            } else if (c.viaSimFiles) {
                // This path cuts power through SimFiles, and the check shows the cut reaches the
                // VFS as well.
                files.cutPower();
                EXPECT_FALSE(vfs.hasPower());
            } else {
                vfs.cutPower();
            }
            // Whichever way the power went, a further write must fail now.
            EXPECT_NE(exec(db, "INSERT INTO t VALUES (0, '')"), SQLITE_OK) << "nothing reaches the disk now";
            // The connection is closed while the power is still off, so closing cannot write
            // anything; power comes back only afterwards.
            db.reset();
            if (c.viaSimFiles) files.powerOn();
            vfs.powerOn();
        }

        auto reopened = open();
        EXPECT_EQ(integrity(reopened), "ok");
        const std::vector<int> found = values(reopened);
        // found must be exactly 1..k. For example {1,2,3} equals the iota of size 3, while a lost
        // middle commit such as {1,3} fails.
        std::vector<int> prefix(found.size());
        std::iota(prefix.begin(), prefix.end(), 1);
        EXPECT_EQ(found, prefix) << "the commits kept are the first ones, in order";
        // FULL must keep every insert that reported success. NORMAL may lose the most recent ones,
        // and when the cut came after all the commits it must lose at least one, since those
        // commits were not synced.
        if (std::string(c.synchronous) == "FULL") {
            EXPECT_EQ(static_cast<int>(found.size()), committed) << "every commit that succeeded is kept";
        } else {
            EXPECT_LE(static_cast<int>(found.size()), committed);
            if (!c.cutBefore) {
                EXPECT_LT(static_cast<int>(found.size()), committed) << "the commits since the last sync are lost";
            }
        }
    }
}

// A SimFiles object reports no VFS name until useSQLiteFaultVfs, which hands back the shared
// instance. The write fault armed inside the block must be gone once the object is destroyed, so
// the CREATE TABLE afterwards succeeds.
TEST_F(SQLiteFaultVfsTest, SimFilesNameTheVfsOnceATestTurnsItOnAndHealItWhenTheyEnd) {
    {
        platform::sim::SimFiles files(root_);
        EXPECT_EQ(files.sqliteVfsName(), "");
        SQLiteFaultVfs& turnedOn = files.useSQLiteFaultVfs();
        EXPECT_EQ(&turnedOn, &vfs);
        EXPECT_EQ(files.sqliteVfsName(), vfs.name());
        vfs.failFromNow(Operation::write);
    }
    auto db = open();
    EXPECT_EQ(exec(db, "CREATE TABLE t (v TEXT)"), SQLITE_OK);
}

} // namespace

} // namespace ORVANE_UNITY_ID
