/*
 * Tests the SQLite open helper against a simulated world with its own file tree and clock. The
 * tests cover lazy opening, a single schema creation per file, private file modes, the journal
 * mode and synchronous level, refused names and links, logged failures that are retried, rollback
 * of a failed creation, sharing across threads, and waiting on a busy lock. CountingHelper counts
 * its onCreate runs and can be armed to throw, to refuse, or to run a substitute body once. The
 * fault VFS injects lock, write and sync failures, and ScopedLogCapture checks that each failure
 * writes exactly the expected error lines.
 */
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/SQLiteOpenHelper.hpp"
#include "platform/sim/SQLiteFaultVfs.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using orvane::ContentValues;
using orvane::SQLiteDatabase;
using orvane::SQLiteOpenHelper;

// A store with one table, counting how often its schema is created.
class CountingHelper : public SQLiteOpenHelper {
public:
    using SQLiteOpenHelper::SQLiteOpenHelper;
    // Incremented on entry to every onCreate, before any armed behaviour runs, so a creation that
    // throws or is refused still counts.
    int creations = 0;
    // Throws after the table statement has run, which leaves a half-done schema for the helper to
    // undo. Unlike the once-only hooks, this flag is never cleared.
    bool throwInCreate = false;
    // When set, the next onCreate runs it instead of creating the table.
    std::function<void(SQLiteDatabase&)> insteadOnce;
    // When set, the next onCreate creates the table, then logs an error and
    // answers false.
    bool refuseOnce = false;

    // IF NOT EXISTS lets this run on a file that already has the table. It is static so tests can
    // build the schema on a database opened without a helper, and it answers execSQL's result.
    static bool createTable(SQLiteDatabase& db) {
        return db.execSQL(
            "CREATE TABLE IF NOT EXISTS \"t\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"v\" TEXT);");
    }

protected:
    // The hooks are checked in a fixed order: insteadOnce, which answers true whatever it did,
    // then the table, then throwInCreate, then refuseOnce.
    bool onCreate(SQLiteDatabase& db) override {
        ++creations;
        // std::exchange clears the hook before it runs, so a retried creation takes the normal
        // path even if the hook threw.
        if (auto instead = std::exchange(insteadOnce, nullptr)) {
            instead(db);
            return true;
        }
        const bool created = createTable(db);
        if (throwInCreate) throw std::runtime_error("boom");
        if (std::exchange(refuseOnce, false)) {
            orvane::GlobalLogger::shared().error([] { return orvane::LogItems{"refused"}; }, "test", "onCreate(db:)",
                                                 __LINE__);
            return false;
        }
        return created;
    }
};

// Keeps only the permission bits, so 0600 can be compared directly. It answers 0 when stat fails,
// so a missing file never matches a real mode.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// Answers -1 when the query or its first row fails, which keeps a broken table apart from an empty
// one (0).
int rowCount(SQLiteDatabase& db) {
    auto cursor = db.query("t", {"COUNT(*)"}, "");
    if (!cursor || !cursor->moveToNext()) return -1;
    return cursor->getInt(0).value_or(-1);
}

// Each test gets a fresh World. supportFolder is where a helper puts its file when no folder is
// given, as the path checks below show.
class SQLiteOpenHelperTest : public ::testing::Test {
protected:
    fs::path supportFolder() { return world.files().applicationSupportDirectory(); }

    platform::sim::World world;
};

TEST_F(SQLiteOpenHelperTest, CreatesTheDatabaseOnceAndRunsOnCreateBeforeFirstUse) {
    CountingHelper first("store", false);
    EXPECT_EQ(first.creations, 0); // opened lazily
    // Constructing a helper touches nothing on disk; the file appears only at the first
    // getDatabase.
    EXPECT_FALSE(fs::exists(supportFolder() / "store"));

    auto db = first.getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(first.creations, 1);
    EXPECT_EQ(first.getDatabase(), db); // the same open database
    EXPECT_EQ(first.creations, 1);
    EXPECT_EQ(db->getPath(), supportFolder() / "store");
    EXPECT_EQ(modeOf(db->getPath()), 0600u);
    ContentValues values;
    values.put("v", "kept");
    // The first row of an AUTOINCREMENT table gets id 1, which insert answers.
    EXPECT_EQ(db->insert("t", values), 1);

    // Another helper over the same file, while the first is open and after.
    CountingHelper second("store", false);
    auto again = second.getDatabase();
    ASSERT_NE(again, nullptr);
    // The second helper finds the schema the first one made, so its onCreate never runs.
    EXPECT_EQ(second.creations, 0);
    EXPECT_EQ(rowCount(*again), 1);
    // Both handles are dropped so the third helper opens the file with no other connection on it.
    db.reset();
    again.reset();
    {
        CountingHelper third("store", false);
        ASSERT_NE(third.getDatabase(), nullptr);
        EXPECT_EQ(third.creations, 0);
    }
    EXPECT_EQ(first.creations, 1);
}

std::string journalMode(SQLiteDatabase& db) {
    auto cursor = db.query("pragma_journal_mode", {"journal_mode"}, "");
    if (!cursor || !cursor->moveToNext()) return "?";
    return cursor->getString(0).value_or("?");
}

TEST_F(SQLiteOpenHelperTest, CommitsGoToAWriteAheadLogOrToTheJournalWhenTheModeCannotBeSet) {
    {
        CountingHelper helper("store", false);
        auto db = helper.getDatabase();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(journalMode(*db), "wal");
        ContentValues values;
        values.put("v", "logged");
        ASSERT_EQ(db->insert("t", values), 1);
        // A committed write in WAL mode leaves a -wal file beside the database, and that file must
        // also be private.
        EXPECT_TRUE(fs::exists(supportFolder() / "store-wal"));
        EXPECT_EQ(modeOf(supportFolder() / "store-wal"), 0600u);
    }
    CountingHelper reopened("store", false);
    auto db = reopened.getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(reopened.creations, 0);
    EXPECT_EQ(rowCount(*db), 1);

    // A file made with a rollback journal, whose switch meets a lock fault:
    // one line, and the database works on its journal.
    fs::create_directories(supportFolder());
    {
        // Opened directly, without a helper, so the file keeps SQLite's default rollback journal.
        // Version 1 stops the helper from running onCreate on it later.
        auto old = SQLiteDatabase::open(supportFolder() / "old", false);
        ASSERT_NE(old, nullptr);
        CountingHelper::createTable(*old);
        ASSERT_TRUE(old->setVersion(1));
    }
    auto& vfs = world.files().useSQLiteFaultVfs();
    // The switch to WAL needs a lock, so the fault lands on useWriteAheadLog. The helper logs one
    // line and keeps the database usable in delete mode.
    vfs.failNth(platform::sim::SQLiteFaultVfs::Operation::lock);
    testsupport::ScopedLogCapture capture;
    CountingHelper helper("old", false);
    auto kept = helper.getDatabase();
    ASSERT_NE(kept, nullptr);
    const auto lines = capture->entries();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].function, "useWriteAheadLog()") << lines[0].message();
    EXPECT_EQ(journalMode(*kept), "delete");
    ContentValues values;
    values.put("v", "journaled");
    EXPECT_EQ(kept->insert("t", values), 1);
    // No -wal file appears because the mode stayed "delete".
    EXPECT_FALSE(fs::exists(supportFolder() / "old-wal"));
}

// A store that may lose its last commits on a power cut.
class NormalSyncHelper : public CountingHelper {
public:
    using CountingHelper::CountingHelper;
    // CountingHelper's default level reads back as 2 (FULL) below; this override gives 1.
    SQLiteDatabase::Synchronous synchronousLevel() const override { return SQLiteDatabase::Synchronous::normal; }
};

// PRAGMA synchronous of the connection: 1 NORMAL, 2 FULL.
int synchronousOf(SQLiteDatabase& db) {
    auto cursor = db.query("pragma_synchronous", {"synchronous"}, "");
    if (!cursor || !cursor->moveToNext()) return -1;
    return cursor->getInt(0).value_or(-1);
}

TEST_F(SQLiteOpenHelperTest, EachOpeningSetsTheLevelTheStoreChoosesOnEveryVfs) {
    // The fault VFS, once switched on in the second pass, stays in use for the rest of the test.
    for (const bool faultVfs : {false, true}) {
        SCOPED_TRACE(faultVfs ? "fault VFS" : "default VFS");
        if (faultVfs) world.files().useSQLiteFaultVfs();
        const std::string name = faultVfs ? "on-fault-vfs" : "on-default-vfs";
        // The level is the connection's own: a second opening of the same
        // file, by another store, sets its own level again.
        for (int opening = 0; opening < 2; ++opening) {
            // Both helpers hold the same file open at the same time, yet each connection reads
            // back its own level.
            NormalSyncHelper normal(name, false);
            CountingHelper full(name, false);
            auto normalDb = normal.getDatabase();
            auto fullDb = full.getDatabase();
            ASSERT_NE(normalDb, nullptr);
            ASSERT_NE(fullDb, nullptr);
            EXPECT_EQ(journalMode(*normalDb), "wal");
            EXPECT_EQ(journalMode(*fullDb), "wal");
            EXPECT_EQ(synchronousOf(*normalDb), 1);
            EXPECT_EQ(synchronousOf(*fullDb), 2);
        }
    }
}

TEST_F(SQLiteOpenHelperTest, AnExistingFileIsMadePrivateAndAnEmptyOneCountsAsNew) {
    fs::create_directories(supportFolder());
    { std::ofstream touch(supportFolder() / "old"); }
    // owner_all with group and others read gives 0744, which the helper must narrow to 0600.
    fs::permissions(supportFolder() / "old", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    CountingHelper helper("old", false);
    ASSERT_NE(helper.getDatabase(), nullptr);
    EXPECT_EQ(modeOf(supportFolder() / "old"), 0600u);
    // A zero-byte file has no schema, so onCreate runs as it would for a new file.
    EXPECT_EQ(helper.creations, 1);
}

TEST_F(SQLiteOpenHelperTest, GivenFolderIsCreatedAndUsed) {
    fs::path folder = world.files().root() / "nested" / "dbs";
    // The nested folder does not exist yet; the helper creates it and puts the file there instead
    // of in the support folder.
    CountingHelper helper("mine", false, folder);
    auto db = helper.getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getPath(), folder / "mine");
    EXPECT_TRUE(fs::exists(folder / "mine"));
    EXPECT_FALSE(fs::exists(supportFolder() / "mine"));
}

TEST_F(SQLiteOpenHelperTest, NamesThatWouldLeaveTheFolderAreRefused) {
    // The length argument of 5 keeps the embedded NUL and the character after it in the string.
    // Each name must log one error from the helper and never reach onCreate.
    const std::vector<std::string> refused = {"", ".", "..", "../escape", "a/b", "/tmp/abs", std::string("nul\0x", 5)};
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        testsupport::ScopedLogCapture capture;
        CountingHelper helper(name, false);
        EXPECT_EQ(helper.getDatabase(), nullptr);
        EXPECT_EQ(helper.creations, 0);
        auto lines = capture->entries();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
        EXPECT_EQ(lines[0].file, "common/OrvaneCommon/SQLiteOpenHelper");
    }
    // Nothing was created outside the support folder, or in a subfolder, by any refused name.
    EXPECT_FALSE(fs::exists(world.files().root() / "escape"));
    EXPECT_FALSE(fs::exists(supportFolder() / "a"));
}

TEST_F(SQLiteOpenHelperTest, SymbolicLinkIsNotFollowed) {
    fs::path target = world.files().root() / "elsewhere.db";
    { std::ofstream touch(target); }
    fs::create_directories(supportFolder());
    // The symlink points at an empty file outside the support folder.
    fs::create_symlink(target, supportFolder() / "linked");

    testsupport::ScopedLogCapture capture;
    CountingHelper helper("linked", false);
    EXPECT_EQ(helper.getDatabase(), nullptr);
    EXPECT_EQ(capture->entries().size(), 1u);
    // The target stays zero bytes, so nothing was written through the link.
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SQLiteOpenHelperTest, FailureIsLoggedOnceAndTheNextCallTriesAgain) {
    fs::create_directories(supportFolder());
    fs::path path = supportFolder() / "broken";
    {
        std::ofstream garbage(path, std::ios::binary);
        // 4096 'x' bytes are not a valid SQLite file, so opening fails with a "not a database"
        // error.
        garbage << std::string(4096, 'x');
    }
    CountingHelper helper("broken", false);
    {
        testsupport::ScopedLogCapture capture;
        EXPECT_EQ(helper.getDatabase(), nullptr);
        auto lines = capture->entries();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].message().find("not a database"), std::string::npos) << lines[0].message();
    }
    fs::remove(path);
    // The failed open was not remembered, so once the bad file is removed the same helper opens
    // and creates it.
    ASSERT_NE(helper.getDatabase(), nullptr);
    EXPECT_EQ(helper.creations, 1);
}

TEST_F(SQLiteOpenHelperTest, FailedCreationIsRolledBackAndRunsAgainOnNextOpen) {
    CountingHelper failing("store", false);
    failing.throwInCreate = true;
    {
        testsupport::ScopedLogCapture capture;
        EXPECT_EQ(failing.getDatabase(), nullptr);
        // The exception from onCreate is logged and getDatabase answers null instead of letting it
        // escape.
        EXPECT_TRUE(capture->contains("boom"));
    }
    EXPECT_EQ(failing.creations, 1);

    CountingHelper next("store", false);
    auto db = next.getDatabase();
    ASSERT_NE(db, nullptr);
    // The next helper runs onCreate again, so the failed attempt left no schema or version behind.
    EXPECT_EQ(next.creations, 1);
    EXPECT_EQ(db->getVersion(), 1);
    EXPECT_EQ(rowCount(*db), 0);
}

TEST_F(SQLiteOpenHelperTest, WithoutAFilesServiceAnswersNothing) {
    // The copy differs from the world's services only in having no files entry. The helper is
    // built while that copy is installed, and the world's services are put back before
    // getDatabase. The test expects null, so the helper keeps what it found when it was
    // constructed.
    auto services = std::make_shared<platform::Services>(*world.services());
    services->files = nullptr;
    platform::install(services);
    CountingHelper helper("store", false);
    platform::install(world.services());

    testsupport::ScopedLogCapture capture;
    EXPECT_EQ(helper.getDatabase(), nullptr);
    EXPECT_EQ(capture->entries().size(), 1u);
}

// Four threads insert 50 rows each through one helper, which makes 200 ids. They must get one
// creation, rows that match their own values, and 200 distinct ids.
TEST_F(SQLiteOpenHelperTest, ThreadsShareOneDatabaseAndEachGetsItsOwnRowId) {
    CountingHelper helper("store", false);
    constexpr int kThreads = 4;
    constexpr int kRows = 50;
    std::vector<std::vector<std::int64_t>> ids(kThreads);
    // Every thread spins on this flag so that all of them race into the first getDatabase
    // together.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            auto db = helper.getDatabase();
            // A thread that gets no database returns early, so its id list comes up short and the
            // size assert catches it.
            if (!db) return;
            for (int i = 0; i < kRows; ++i) {
                ContentValues values;
                values.put("v", std::to_string(t) + ":" + std::to_string(i));
                ids[t].push_back(db->insert("t", values));
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(helper.creations, 1);
    auto db = helper.getDatabase();
    ASSERT_NE(db, nullptr);
    std::set<std::int64_t> distinct;
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(ids[t].size(), static_cast<std::size_t>(kRows));
        for (int i = 0; i < kRows; ++i) {
            // The id answered is the row this thread inserted.
            auto cursor = db->query("t", {"v"}, "id = ?", {ids[t][i]});
            ASSERT_TRUE(cursor && cursor->moveToNext());
            EXPECT_EQ(cursor->getString(0), std::to_string(t) + ":" + std::to_string(i));
            distinct.insert(ids[t][i]);
        }
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kThreads * kRows));
}

using Operation = platform::sim::SQLiteFaultVfs::Operation;

// What a reopen of the file finds, on the default VFS: the schema version and
// whether the table exists.
struct FileState {
    // -1 when the file cannot be opened or its version cannot be read.
    int version;
    bool hasTable;
};

FileState stateOf(const fs::path& path) {
    auto db = SQLiteDatabase::open(path, false);
    if (!db) return {-1, false};
    // Counts the sqlite_master entries of type table named t, so a rolled-back creation shows 0.
    auto cursor = db->query("sqlite_master", {"COUNT(*)"}, "type = 'table' AND name = ?", {"t"});
    bool hasTable = cursor && cursor->moveToNext() && cursor->getInt(0) == 1;
    return {db->getVersion().value_or(-1), hasTable};
}

// Each case arms a fault at one point of a creation. The first open must answer null, log exactly
// one error from the named function, and leave the file at version 0 without the table. After the
// fault heals, the same helper must create the schema cleanly.
TEST_F(SQLiteOpenHelperTest, AFailedCreationRollsBackAnswersNothingAndIsRetriedOnceTheFaultHeals) {
    auto& vfs = world.files().useSQLiteFaultVfs();
    struct Case {
        const char* point;
        // Runs before the first getDatabase and receives the helper and the path of its file.
        std::function<void(CountingHelper&, const fs::path& file)> arm;
        const char* loggedBy; // the function of the one error line
    };
    const Case cases[] = {
        {"BEGIN", [&](CountingHelper&, const fs::path&) { vfs.failFromNow(Operation::lock); }, "execSQL(sql:)"},
        // A file that an older release left without a version: the version
        // is the transaction's first change to a page the file holds, which
        // SQLite journals at once (pages of a new file wait for COMMIT).
        {"version write",
         [&](CountingHelper& h, const fs::path& file) {
             // Gives the file a real page before the helper opens it. This makes setVersion the
             // first change to an existing page, and that is where the write fault lands.
             ASSERT_TRUE(SQLiteDatabase::open(file, false)->execSQL("CREATE TABLE legacy (x)"));
             // The hook makes no table and answers true, so the armed write fault is left for the
             // version write.
             h.insteadOnce = [&](SQLiteDatabase&) { vfs.failNth(Operation::write); };
         },
         "setVersion(_:)"},
        {"COMMIT",
         [&](CountingHelper& h, const fs::path&) {
             h.insteadOnce = [&](SQLiteDatabase& db) {
                 CountingHelper::createTable(db);
                 // The table statement succeeds; the sync fault makes the COMMIT fail.
                 vfs.failNth(Operation::sync);
             };
         },
         "execSQL(sql:)"},
        {"exception",
         [&](CountingHelper& h, const fs::path&) {
             h.insteadOnce = [&](SQLiteDatabase& db) {
                 CountingHelper::createTable(db);
                 ContentValues values;
                 values.put("v", "half");
                 // The inserted row must be rolled back together with the table; rowCount reads 0
                 // after the retry.
                 db.insert("t", values);
                 throw std::runtime_error("boom");
             };
         },
         "getDatabase()"},
        // onCreate's statements ran, but it answers that the schema is not ready.
        {"refused", [&](CountingHelper& h, const fs::path&) { h.refuseOnce = true; }, "onCreate(db:)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        // The pointer difference is the case index, which gives files store-0 to store-4, one per
        // case.
        const std::string name = std::string("store-") + std::to_string(&c - cases);
        CountingHelper helper(name, false);
        c.arm(helper, supportFolder() / name);
        {
            testsupport::ScopedLogCapture capture;
            EXPECT_EQ(helper.getDatabase(), nullptr);
            auto lines = capture->entries();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, orvane::LogLevel::error);
            EXPECT_EQ(lines[0].function, c.loggedBy) << lines[0].message();
        }
        const FileState failed = stateOf(supportFolder() / name);
        // Version 0 and no table t show a full rollback. In the version-write case the legacy
        // table remains, but it is not t.
        EXPECT_EQ(failed.version, 0);
        EXPECT_FALSE(failed.hasTable);

        // heal clears the faults. The once-only hooks were already cleared by std::exchange, so
        // the retry runs the plain creation.
        vfs.heal();
        auto db = helper.getDatabase();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(db->getVersion(), 1);
        EXPECT_EQ(rowCount(*db), 0);
        // The helper's handle is dropped before stateOf reads the file through a connection of its
        // own.
        db.reset();
        const FileState created = stateOf(supportFolder() / name);
        EXPECT_EQ(created.version, 1);
        EXPECT_TRUE(created.hasTable);
    }
}

TEST_F(SQLiteOpenHelperTest, ACommittedRowSurvivesAFailedLaterWriteAndAReopen) {
    auto& vfs = world.files().useSQLiteFaultVfs();
    {
        CountingHelper helper("store", false);
        auto db = helper.getDatabase();
        ASSERT_NE(db, nullptr);
        ContentValues values;
        values.put("v", "committed");
        ASSERT_EQ(db->insert("t", values), 1);

        // Every write from now on fails, so the second insert answers -1 and logs once. The
        // earlier commit must be unaffected.
        vfs.failFromNow(Operation::write);
        testsupport::ScopedLogCapture capture;
        values.put("v", "failed");
        EXPECT_EQ(db->insert("t", values), -1);
        EXPECT_EQ(capture->entries().size(), 1u);
        vfs.heal();
    }
    CountingHelper reopened("store", false);
    auto db = reopened.getDatabase();
    ASSERT_NE(db, nullptr);
    // The reopened file already has its schema, so no creation runs; only the committed row is
    // there.
    EXPECT_EQ(reopened.creations, 0);
    auto cursor = db->query("t", {"v"}, "");
    ASSERT_TRUE(cursor && cursor->moveToNext());
    EXPECT_EQ(cursor->getString(0), "committed");
    EXPECT_FALSE(cursor->moveToNext());
}

TEST_F(SQLiteOpenHelperTest, ASecondConnectionWaitsForALockReleasedWithinTheBusyTimeout) {
    auto& vfs = world.files().useSQLiteFaultVfs();
    CountingHelper first("store", false);
    CountingHelper second("store", false);
    auto holder = first.getDatabase();
    auto waiter = second.getDatabase();
    ASSERT_TRUE(holder && waiter);
    // BEGIN IMMEDIATE takes the write lock at once and holds it until COMMIT, so the waiter's
    // insert meets it.
    ASSERT_TRUE(holder->execSQL("BEGIN IMMEDIATE"));
    ContentValues values;
    values.put("v", "holder");
    ASSERT_EQ(holder->insert("t", values), 1);

    // The count is taken before the waiter starts, so only a contention after this point counts as
    // the waiter meeting the lock.
    const std::size_t seen = vfs.lockContentions();
    auto waiting = std::async(std::launch::async, [&] {
        ContentValues mine;
        mine.put("v", "waiter");
        return waiter->insert("t", mine);
    });
    // The waiter has met the holder's lock; then the holder lets it go.
    const bool met = vfs.waitForLockContention(seen, 10.0);
    EXPECT_TRUE(holder->execSQL("COMMIT"));
    // The 30-second bound only catches a hang; `met` is checked after the future has finished.
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(met);
    // The holder's row has id 1, so a waiter that waited out the lock gets id 2.
    EXPECT_EQ(waiting.get(), 2) << "it waited instead of failing with \"database is locked\"";
    EXPECT_EQ(rowCount(*holder), 2);
}

} // namespace

} // namespace ORVANE_UNITY_ID
