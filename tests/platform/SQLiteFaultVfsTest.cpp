#include "platform/sim/SQLiteFaultVfs.hpp"
#include "platform/sim/SimFiles.hpp"
#include "support/TemporaryFolder.hpp"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::sim::SQLiteFaultVfs;
using Operation = platform::sim::SQLiteFaultVfs::Operation;
using Connection = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

class SQLiteFaultVfsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temporary_.path();
        ASSERT_FALSE(root_.empty());
        vfs.heal();
    }
    void TearDown() override { vfs.heal(); }

    // A connection to the test's database, on the fault VFS unless told otherwise.
    Connection open(bool onFaultVfs = true) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2((root_ / "test.db").c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        onFaultVfs ? vfs.name().c_str() : nullptr);
        return Connection(raw, sqlite3_close_v2);
    }

    static int exec(const Connection& db, const std::string& sql) {
        return sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr);
    }

    static int rowCount(const Connection& db) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db.get(), "SELECT COUNT(*) FROM t", -1, &statement, nullptr);
        int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return count;
    }

    SQLiteFaultVfs& vfs = SQLiteFaultVfs::shared();
    testsupport::TemporaryFolder temporary_{"orvane-vfs"};
    fs::path root_;
};

TEST_F(SQLiteFaultVfsTest, AWriteOrSyncFailsOnCueAndWhatWasCommittedSurvivesAReopen) {
    auto db = open();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(exec(db, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('committed')"), SQLITE_OK);

    for (Operation operation : {Operation::write, Operation::sync}) {
        SCOPED_TRACE(operation == Operation::write ? "write" : "sync");
        const std::size_t before = vfs.calls(operation);
        vfs.failNth(operation, 1);
        EXPECT_EQ(exec(db, "INSERT INTO t VALUES ('lost')") & 0xFF, SQLITE_IOERR);
        EXPECT_GT(vfs.calls(operation), before);
        EXPECT_EQ(exec(db, "INSERT INTO t VALUES ('kept')"), SQLITE_OK) << "the fault fired once";
    }

    vfs.failFromNow(Operation::sync);
    EXPECT_NE(exec(db, "INSERT INTO t VALUES ('lost')"), SQLITE_OK);
    EXPECT_NE(exec(db, "INSERT INTO t VALUES ('lost')"), SQLITE_OK);
    db.reset();
    vfs.heal();

    auto reopened = open(false);
    EXPECT_EQ(rowCount(reopened), 3) << "the committed row and the two written after each fault";
    EXPECT_EQ(exec(reopened, "PRAGMA integrity_check"), SQLITE_OK);
}

TEST_F(SQLiteFaultVfsTest, ALockFaultStopsWritersAtOnceWhileReadsGoOn) {
    // With a rollback journal the write lock is the file's; with a
    // write-ahead log it is the log index's.
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        fs::remove(root_ / "test.db");
        fs::remove(root_ / "test.db-wal");
        fs::remove(root_ / "test.db-shm");
        auto db = open();
        ASSERT_EQ(exec(db, std::string("PRAGMA journal_mode = ") + mode), SQLITE_OK);
        ASSERT_EQ(exec(db, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a')"), SQLITE_OK);
        vfs.failFromNow(Operation::lock);
        EXPECT_EQ(exec(db, "BEGIN IMMEDIATE") & 0xFF, SQLITE_IOERR);
        EXPECT_EQ(exec(db, "INSERT INTO t VALUES ('b')") & 0xFF, SQLITE_IOERR);
        EXPECT_EQ(rowCount(db), 1);
        vfs.heal();
        EXPECT_EQ(exec(db, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('b'); COMMIT"), SQLITE_OK);
        EXPECT_EQ(rowCount(db), 2);
    }
}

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
