#include "VayloAnalytics/DbLogManager.hpp"

#include "OrvaneCommon/DispatchQueueUtils.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "platform/sim/SQLiteFaultVfs.hpp"
#include "platform/sim/SimFiles.hpp"
#include "platform/sim/World.hpp"
#include "support/ManualTime.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

namespace fs = std::filesystem;
using orvane::SQLiteDatabase;
using vaylo::DbLogManager;
using Operation = platform::sim::SQLiteFaultVfs::Operation;

constexpr const char* kCreateText = "CREATE TABLE \"logs\"\n"
                                    "(\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
                                    "\"date\" REAL NOT NULL,\n"
                                    "\"log\" TEXT NOT NULL,\n"
                                    "\"status\" INTEGER NOT NULL DEFAULT (0))";

// A record's text of kind `kind`, as the manager encodes it.
std::string record(const std::string& kind, int n = 0) {
    return R"({"t":"app_mobile","d":0,"data":{"subtype":")" + kind + R"(","n":)" + std::to_string(n) + "}}";
}

// The first row's first column of `columns` FROM `table` WHERE `where`.
std::string textOf(SQLiteDatabase& db, const std::string& table, const std::string& column,
                   const std::string& where = "") {
    auto cursor = db.query(table, {column}, where);
    if (!cursor || !cursor->moveToNext()) return "?";
    return cursor->getString(0).value_or("NULL");
}

std::string integrityOf(SQLiteDatabase& db) {
    return textOf(db, "pragma_integrity_check", "integrity_check");
}

// Every row as "id:status:log", by id.
std::vector<std::string> rowsOf(SQLiteDatabase& db) {
    std::vector<std::string> rows;
    auto cursor = db.query("logs", {"id", "status", "log"}, "1 ORDER BY id");
    while (cursor && cursor->moveToNext()) {
        rows.push_back(std::to_string(cursor->getInt64(0).value_or(-1)) + ":" +
                       std::to_string(cursor->getInt(1).value_or(-1)) + ":" + cursor->getString(2).value_or("NULL"));
    }
    return rows;
}

std::vector<std::int64_t> idsOf(const std::vector<DbLogManager::LogRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(std::get<0>(row));
    return ids;
}

class DbLogManagerTest : public ::testing::Test {
protected:
    fs::path databasePath() { return world.files().applicationSupportDirectory() / "logs"; }

    std::shared_ptr<DbLogManager> makeStore() { return std::make_shared<DbLogManager>(clock); }

    // A second connection to the store's file, as another process would see it.
    std::shared_ptr<SQLiteDatabase> openDirectly() { return SQLiteDatabase::open(databasePath(), false); }

    platform::sim::World world;
    std::shared_ptr<testsupport::ManualTime> clock = std::make_shared<testsupport::ManualTime>();
};

TEST_F(DbLogManagerTest, ANewDatabaseHasTheTableItsIndexAndTheLogAtLevelNormalOnEveryVfs) {
    for (const bool faultVfs : {false, true}) {
        SCOPED_TRACE(faultVfs ? "fault VFS" : "default VFS");
        if (faultVfs) {
            fs::remove(databasePath());
            world.files().useSQLiteFaultVfs();
        }
        auto store = makeStore();
        auto db = store->getDatabase();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(textOf(*db, "sqlite_master", "sql", "name = 'logs'"), kCreateText);
        EXPECT_EQ(textOf(*db, "sqlite_master", "sql", "type = 'index'"),
                  "CREATE INDEX \"logs_by_status_and_date\" ON \"logs\" (\"status\", \"date\")");
        EXPECT_EQ(textOf(*db, "pragma_journal_mode", "journal_mode"), "wal");
        EXPECT_EQ(textOf(*db, "pragma_synchronous", "synchronous"), "1");
    }
}

TEST_F(DbLogManagerTest, RowsAreQueuedCountedReadOldestFirstMarkedAndDeleted) {
    auto store = makeStore();
    // Dates out of insertion order: batches follow the date.
    const std::vector<double> dates{30, 10, 20, 40};
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        clock->time = dates[i];
        ids.push_back(store->saveLog(record("REDIRECT", static_cast<int>(i))));
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(store->countLogsToPush(), 4);

    auto batch = store->getLogOrderedByDate(3);
    EXPECT_EQ(idsOf(batch), (std::vector<std::int64_t>{2, 3, 1}));
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(std::get<1>(batch[0]), 10.0);
    EXPECT_EQ(std::get<2>(batch[0]), record("REDIRECT", 1));

    // Rows of an upload under way are neither counted nor read again.
    EXPECT_EQ(store->updateLogsStatus({2, 3}, 1), 2);
    EXPECT_EQ(store->countLogsToPush(), 2);
    EXPECT_EQ(idsOf(store->getLogOrderedByDate(200)), (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(idsOf(store->getLogOrderedByDate(-1)), (std::vector<std::int64_t>{1, 4}));
    EXPECT_EQ(store->updateLogsStatus({3}, 0), 1);
    EXPECT_EQ(idsOf(store->getLogOrderedByDate(200)), (std::vector<std::int64_t>{3, 1, 4}));

    // Empty and unknown ids match no row.
    EXPECT_EQ(store->updateLogsStatus({}, 1), 0);
    EXPECT_EQ(store->updateLogsStatus({99}, 1), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(store->deleteLogs({}), 0);
    EXPECT_EQ(store->deleteLogs({2, 99, 4}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "will delete logs ()\nwill delete logs (2,99,4)\n");
    EXPECT_EQ(store->countLogsToPush(), 2);
    EXPECT_EQ(rowsOf(*store->getDatabase()),
              (std::vector<std::string>{"1:0:" + record("REDIRECT", 0), "3:0:" + record("REDIRECT", 2)}));
}

TEST_F(DbLogManagerTest, ABatchIsTheOldestRowsUpToItsSize) {
    auto store = makeStore();
    std::vector<std::string> logs;
    for (int i = 0; i < 250; ++i) logs.push_back(record("CONTEXT", i));
    // Later rows are older.
    for (int i = 0; i < 250; ++i) {
        clock->time = 1000.0 - i;
        ASSERT_EQ(store->saveLog(logs[static_cast<std::size_t>(i)]), i + 1);
    }
    auto batch = store->getLogOrderedByDate(200);
    ASSERT_EQ(batch.size(), 200u);
    EXPECT_EQ(std::get<0>(batch.front()), 250);
    EXPECT_EQ(std::get<0>(batch.back()), 51);
    EXPECT_EQ(store->getLogOrderedByDate(0).size(), 0u);
    EXPECT_EQ(store->countLogsToPush(), 250);
}

TEST_F(DbLogManagerTest, TheTrimRemovesTheOldestUnprotectedRowsOfAnyStatus) {
    auto store = makeStore();
    // Protected: a name anywhere in the text, in any letter case, "_" standing
    // for any character.
    const std::vector<std::string> protectedTexts{
        record("REDIRECT"),
        R"({"data":{"subtype":"CONTEXT","note":"redirect"}})",
        record("BEACON_ALERT"),
        record("GEOFENCE_ZONE_ALERT"),
        record("BEACON_NOTIFICATION"),
        record("GEOFENCE_ZONE_NOTIFICATION"),
        R"({"x":"beacon_welcome_notification"})",
        R"({"x":"Geofence_Zone_Welcome_Notification"})",
        R"({"x":"BEACON-ALERT"})",
    };
    for (const auto& text : protectedTexts) ASSERT_GT(store->saveLog(text), 0);
    EXPECT_FALSE(store->removeOldUnnecessaryLogs()); // nothing else to remove

    // 120 others, the oldest first in date; two of them mid-upload.
    for (int i = 0; i < 120; ++i) {
        clock->time = 5000.0 - i;
        ASSERT_GT(store->saveLog(record(i % 2 ? "CONTEXT" : "BEACON_ENTER_REGION", i)), 0);
    }
    ASSERT_EQ(store->updateLogsStatus({10, 128}, 1), 2);
    EXPECT_TRUE(store->removeOldUnnecessaryLogs());
    auto db = store->getDatabase();
    // The 100 oldest others go (ids 30 to 129, dates 4980 and older); the 20
    // newest others (ids 10 to 29) and every protected row stay.
    auto left = rowsOf(*db);
    ASSERT_EQ(left.size(), protectedTexts.size() + 20);
    for (std::size_t i = 0; i < protectedTexts.size(); ++i)
        EXPECT_NE(left[i].find(protectedTexts[i]), std::string::npos);
    EXPECT_EQ(left[protectedTexts.size()].substr(0, 5), "10:1:");
    EXPECT_EQ(left.back().substr(0, 3), "29:");
    EXPECT_TRUE(store->removeOldUnnecessaryLogs());
    EXPECT_FALSE(store->removeOldUnnecessaryLogs());
    EXPECT_EQ(rowsOf(*db).size(), protectedTexts.size());
}

TEST_F(DbLogManagerTest, WithoutADatabaseEveryOperationAnswersItsFailureValueSilently) {
    fs::create_directories(databasePath()); // a folder where the file should be
    auto store = makeStore();
    testsupport::ScopedLogCapture quiet;
    testing::internal::CaptureStdout();
    EXPECT_EQ(store->saveLog(record("REDIRECT")), -1);
    EXPECT_EQ(store->countLogsToPush(), -1);
    EXPECT_TRUE(store->getLogOrderedByDate(200).empty());
    EXPECT_EQ(store->updateLogsStatus({1}, 1), -1);
    EXPECT_EQ(store->deleteLogs({1}), -1);
    EXPECT_FALSE(store->removeOldUnnecessaryLogs());
    EXPECT_EQ(store->saveLogs({"a", "b"}), (std::vector<std::int64_t>{-1, -1}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(DbLogManagerTest, ATableThatCannotBeCreatedIsSaidAtEachOpeningUntilItCanBe) {
    // An index already named "logs" makes the CREATE fail.
    fs::create_directories(databasePath().parent_path());
    {
        auto db = openDirectly();
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(db->execSQL("CREATE TABLE other (x); CREATE INDEX logs ON other (x);"));
    }
    auto store = makeStore();
    testsupport::ScopedLogCapture capture;
    testing::internal::CaptureStdout();
    const bool opened = store->getDatabase() != nullptr;
    const auto saved = store->saveLog(record("REDIRECT"));
    const auto counted = store->countLogsToPush();
    const bool batchEmpty = store->getLogOrderedByDate(200).empty();
    const auto updated = store->updateLogsStatus({1}, 1);
    const bool trimmed = store->removeOldUnnecessaryLogs();
    const auto savedTogether = store->saveLogs({"a", "b"});
    const auto deleted = store->deleteLogs({1});
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(opened);
    EXPECT_EQ(saved, -1);
    EXPECT_EQ(counted, -1);
    EXPECT_TRUE(batchEmpty);
    EXPECT_EQ(updated, -1);
    EXPECT_FALSE(trimmed);
    EXPECT_EQ(savedTogether, (std::vector<std::int64_t>{-1, -1}));
    EXPECT_EQ(deleted, -1);
    // Every opening tries the schema again and says so; without a database
    // nothing is deleted, so nothing says it will be.
    EXPECT_NE(said.find("The table (logs) has not been created...\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("will delete logs"), std::string::npos) << said;
    EXPECT_GE(capture->count(orvane::LogLevel::error), 7u);

    // The cause removed, the next opening creates the table and the queue works.
    {
        auto db = openDirectly();
        ASSERT_NE(db, nullptr);
        ASSERT_TRUE(db->execSQL("DROP INDEX logs;"));
    }
    EXPECT_EQ(store->saveLog(record("REDIRECT")), 1);
    EXPECT_EQ(store->countLogsToPush(), 1);
}

TEST_F(DbLogManagerTest, RecordsQueuedTogetherShareOneCommitAndAreReportedOnlyAfterIt) {
    auto& vfs = world.files().useSQLiteFaultVfs();
    auto store = makeStore();
    ASSERT_EQ(store->saveLog(record("REDIRECT", 0)), 1); // opened and warm
    const auto locksBefore = vfs.calls(Operation::lock);

    std::vector<std::int64_t> reported;
    std::vector<int> seenByAnotherConnection;
    for (int i = 1; i <= 5; ++i) {
        store->saveLogInGroup(record("CONTEXT", i), [&](std::int64_t id) {
            reported.push_back(id);
            // Committed: another connection sees it.
            auto other = openDirectly();
            auto cursor = other ? other->query("logs", {"COUNT(*)"}, "id = ?", {orvane::SQLiteValue{id}}) : nullptr;
            seenByAnotherConnection.push_back(cursor && cursor->moveToNext() ? cursor->getInt(0).value_or(-1) : -1);
        });
    }
    EXPECT_TRUE(reported.empty()); // nothing before the queue runs
    EXPECT_EQ(store->countLogsToPush(), 1);
    world.runUntilIdle();
    EXPECT_EQ(reported, (std::vector<std::int64_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(seenByAnotherConnection, (std::vector<int>{1, 1, 1, 1, 1}));
    const auto groupLocks = vfs.calls(Operation::lock) - locksBefore;

    // The same five saved one by one take a write lock each.
    const auto singleBefore = vfs.calls(Operation::lock);
    for (int i = 0; i < 5; ++i) ASSERT_GT(store->saveLog(record("CONTEXT")), 0);
    EXPECT_LT(groupLocks * 3, vfs.calls(Operation::lock) - singleBefore);

    // A group whose commit fails is tried record by record: a passing fault
    // costs one record at most, and a record is reported only once stored.
    reported.clear();
    seenByAnotherConnection.clear();
    for (int i = 0; i < 3; ++i)
        store->saveLogInGroup(record("VISIT", i), [&](std::int64_t id) { reported.push_back(id); });
    testsupport::ScopedLogCapture capture;
    vfs.failNth(Operation::write, 1);
    world.runUntilIdle();
    ASSERT_EQ(reported.size(), 3u);
    int stored = 0;
    for (auto id : reported) stored += id > 0 ? 1 : 0;
    EXPECT_GE(stored, 2);
    EXPECT_EQ(store->countLogsToPush(), 11 + stored);
}

TEST_F(DbLogManagerTest, AStoreGoneBeforeItsGroupIsWrittenReportsEveryRecordUnstored) {
    auto store = makeStore();
    std::vector<std::int64_t> reported;
    store->saveLogInGroup(record("CONTEXT"), [&](std::int64_t id) { reported.push_back(id); });
    store->saveLogInGroup(record("CONTEXT"), [&](std::int64_t id) { reported.push_back(id); });
    store.reset();
    world.runUntilIdle();
    EXPECT_EQ(reported, (std::vector<std::int64_t>{-1, -1}));
}

TEST_F(DbLogManagerTest, AFailedWriteSyncOrLockLosesNothingCommittedAndLeavesTheFileIntact) {
    auto& vfs = world.files().useSQLiteFaultVfs();
    std::vector<std::string> committed;
    {
        auto store = makeStore();
        for (int i = 0; i < 3; ++i) {
            const auto id = store->saveLog(record("REDIRECT", i));
            ASSERT_GT(id, 0);
            committed.push_back(std::to_string(id) + ":0:" + record("REDIRECT", i));
        }
        for (const Operation operation : {Operation::write, Operation::sync, Operation::lock}) {
            SCOPED_TRACE(static_cast<int>(operation));
            testsupport::ScopedLogCapture capture;
            // Whatever each call answers is what the reopened file holds.
            vfs.failNth(operation);
            const auto text = record("CONTEXT", static_cast<int>(operation));
            const auto id = store->saveLog(text);
            if (id > 0) committed.push_back(std::to_string(id) + ":0:" + text);
            vfs.failNth(operation);
            const auto group = store->saveLogs({text + "a", text + "b"});
            for (std::size_t i = 0; i < group.size(); ++i) {
                if (group[i] > 0) committed.push_back(std::to_string(group[i]) + ":0:" + text + (i ? "b" : "a"));
            }
            vfs.failNth(operation);
            if (store->updateLogsStatus({1}, 1) == 1) committed[0] = "1:1:" + record("REDIRECT", 0);
            vfs.failNth(operation);
            testing::internal::CaptureStdout();
            if (store->deleteLogs({2}) == 1) committed.erase(committed.begin() + 1);
            testing::internal::GetCapturedStdout();
            if (operation == Operation::sync) {
                // At level NORMAL a commit does not sync; the copy of the log
                // back into the database does, and fails without harm.
                vfs.failNth(operation);
                EXPECT_FALSE(store->getDatabase()->execSQL("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
            vfs.heal();
            // Each fault failed some call, with its line.
            EXPECT_GE(capture->count(orvane::LogLevel::error), 1u);
        }
    }
    auto reopened = makeStore();
    auto db = reopened->getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(integrityOf(*db), "ok");
    std::sort(committed.begin(), committed.end(),
              [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); });
    EXPECT_EQ(rowsOf(*db), committed);
}

TEST_F(DbLogManagerTest, RowsSavedBeforeTheProcessIsKilledAreThereOnReopen) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child saves, one by one and as a group, then is killed at once:
        // nothing closes the database or copies the log back.
        auto store = std::make_shared<DbLogManager>(clock);
        bool ok = true;
        for (int i = 0; i < 3; ++i) ok = ok && store->saveLog(record("REDIRECT", i)) == i + 1;
        int grouped = 0;
        for (int i = 3; i < 6; ++i) {
            store->saveLogInGroup(record("REDIRECT", i), [&](std::int64_t id) { grouped += id > 0 ? 1 : 0; });
        }
        world.runUntilIdle();
        if (!ok || grouped != 3) ::_exit(1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_TRUE(fs::exists(databasePath().string() + "-wal"));

    auto reopened = makeStore();
    auto db = reopened->getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(integrityOf(*db), "ok");
    std::vector<std::string> expected;
    for (int i = 0; i < 6; ++i) expected.push_back(std::to_string(i + 1) + ":0:" + record("REDIRECT", i));
    EXPECT_EQ(rowsOf(*db), expected);
}

TEST(DbLogManagerPowerCutTest, APowerCutLeavesAnIntactFileHoldingAPrefixOfTheCommitsInOrder) {
    // At level NORMAL a commit is not synced: a cut may lose the last ones,
    // never one before a survivor, and never the file's integrity. The log is
    // copied back (and synced) after every tenth record, from the fifth on.
    struct Cut {
        const char* name;
        std::optional<Operation> inside;
        int nth;
    };
    const Cut cuts[] = {
        {"after the last commit", std::nullopt, 0},
        {"inside a write", Operation::write, 30},
        {"inside a sync", Operation::sync, 3},
        {"at a write lock", Operation::lock, 20},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        platform::sim::World world; // a folder of its own
        auto clock = std::make_shared<testsupport::ManualTime>();
        auto& vfs = world.files().useSQLiteFaultVfs();
        std::vector<std::string> saved;
        {
            testsupport::ScopedLogCapture quiet;
            auto store = std::make_shared<DbLogManager>(clock);
            ASSERT_NE(store->getDatabase(), nullptr);
            if (cut.inside) vfs.cutPowerBefore(*cut.inside, cut.nth);
            for (int i = 0; i < 40; ++i) {
                const auto text = record("REDIRECT", i);
                const auto id = store->saveLog(text);
                if (id <= 0) break;
                saved.push_back(std::to_string(id) + ":0:" + text);
                if (i % 10 == 4) (void)store->getDatabase()->execSQL("PRAGMA wal_checkpoint(PASSIVE)");
            }
            if (!cut.inside) vfs.cutPower();
            EXPECT_FALSE(vfs.hasPower());
        }
        vfs.powerOn();
        auto reopened = std::make_shared<DbLogManager>(clock);
        auto db = reopened->getDatabase();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(integrityOf(*db), "ok");
        const auto rows = rowsOf(*db);
        ASSERT_LE(rows.size(), saved.size());
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), saved.begin()));
        if (!cut.inside) {
            // What the last copy-back synced survives; the commits after it
            // were in the unsynced log.
            EXPECT_EQ(rows.size(), 35u);
        }
        // The reopened queue goes on after its survivors.
        EXPECT_GT(reopened->saveLog(record("CONTEXT")), 0);
    }
}

// The manager owns the one store of its file: no process-wide store that a
// host could open as a second connection, with a second group-commit list,
// beside it.
template <typename Store>
concept HasProcessWideStore = requires {
    Store::shared();
};
static_assert(!HasProcessWideStore<DbLogManager>);

} // namespace

} // namespace ORVANE_UNITY_ID
