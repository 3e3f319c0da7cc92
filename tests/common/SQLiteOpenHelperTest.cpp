#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/SQLiteOpenHelper.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvane::ContentValues;
using orvane::SQLiteDatabase;
using orvane::SQLiteOpenHelper;

// A store with one table, counting how often its schema is created.
class CountingHelper : public SQLiteOpenHelper {
public:
    using SQLiteOpenHelper::SQLiteOpenHelper;
    int creations = 0;
    bool throwInCreate = false;

protected:
    void onCreate(SQLiteDatabase& db) override {
        ++creations;
        db.execSQL("CREATE TABLE IF NOT EXISTS \"t\" (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"v\" TEXT);");
        if (throwInCreate) throw std::runtime_error("boom");
    }
};

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

int rowCount(SQLiteDatabase& db) {
    auto cursor = db.query("t", {"COUNT(*)"}, "");
    if (!cursor || !cursor->moveToNext()) return -1;
    return cursor->getInt(0).value_or(-1);
}

class SQLiteOpenHelperTest : public ::testing::Test {
protected:
    fs::path supportFolder() { return world.files().applicationSupportDirectory(); }

    platform::sim::World world;
};

TEST_F(SQLiteOpenHelperTest, CreatesTheDatabaseOnceAndRunsOnCreateBeforeFirstUse) {
    CountingHelper first("store", false);
    EXPECT_EQ(first.creations, 0); // opened lazily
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
    EXPECT_EQ(db->insert("t", values), 1);

    // Another helper over the same file, while the first is open and after.
    CountingHelper second("store", false);
    auto again = second.getDatabase();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(second.creations, 0);
    EXPECT_EQ(rowCount(*again), 1);
    db.reset();
    again.reset();
    {
        CountingHelper third("store", false);
        ASSERT_NE(third.getDatabase(), nullptr);
        EXPECT_EQ(third.creations, 0);
    }
    EXPECT_EQ(first.creations, 1);
}

TEST_F(SQLiteOpenHelperTest, AnExistingFileIsMadePrivateAndAnEmptyOneCountsAsNew) {
    fs::create_directories(supportFolder());
    { std::ofstream touch(supportFolder() / "old"); }
    fs::permissions(supportFolder() / "old", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    CountingHelper helper("old", false);
    ASSERT_NE(helper.getDatabase(), nullptr);
    EXPECT_EQ(modeOf(supportFolder() / "old"), 0600u);
    EXPECT_EQ(helper.creations, 1);
}

TEST_F(SQLiteOpenHelperTest, GivenFolderIsCreatedAndUsed) {
    fs::path folder = world.files().root() / "nested" / "dbs";
    CountingHelper helper("mine", false, folder);
    auto db = helper.getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->getPath(), folder / "mine");
    EXPECT_TRUE(fs::exists(folder / "mine"));
    EXPECT_FALSE(fs::exists(supportFolder() / "mine"));
}

TEST_F(SQLiteOpenHelperTest, NamesThatWouldLeaveTheFolderAreRefused) {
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
    EXPECT_FALSE(fs::exists(world.files().root() / "escape"));
    EXPECT_FALSE(fs::exists(supportFolder() / "a"));
}

TEST_F(SQLiteOpenHelperTest, SymbolicLinkIsNotFollowed) {
    fs::path target = world.files().root() / "elsewhere.db";
    { std::ofstream touch(target); }
    fs::create_directories(supportFolder());
    fs::create_symlink(target, supportFolder() / "linked");

    testsupport::ScopedLogCapture capture;
    CountingHelper helper("linked", false);
    EXPECT_EQ(helper.getDatabase(), nullptr);
    EXPECT_EQ(capture->entries().size(), 1u);
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SQLiteOpenHelperTest, FailureIsLoggedOnceAndTheNextCallTriesAgain) {
    fs::create_directories(supportFolder());
    fs::path path = supportFolder() / "broken";
    {
        std::ofstream garbage(path, std::ios::binary);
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
    ASSERT_NE(helper.getDatabase(), nullptr);
    EXPECT_EQ(helper.creations, 1);
}

TEST_F(SQLiteOpenHelperTest, FailedCreationIsRolledBackAndRunsAgainOnNextOpen) {
    CountingHelper failing("store", false);
    failing.throwInCreate = true;
    {
        testsupport::ScopedLogCapture capture;
        EXPECT_EQ(failing.getDatabase(), nullptr);
        EXPECT_TRUE(capture->contains("boom"));
    }
    EXPECT_EQ(failing.creations, 1);

    CountingHelper next("store", false);
    auto db = next.getDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(next.creations, 1);
    EXPECT_EQ(db->getVersion(), 1);
    EXPECT_EQ(rowCount(*db), 0);
}

TEST_F(SQLiteOpenHelperTest, WithoutAFilesServiceAnswersNothing) {
    auto services = std::make_shared<platform::Services>(*world.services());
    services->files = nullptr;
    platform::install(services);
    CountingHelper helper("store", false);
    platform::install(world.services());

    testsupport::ScopedLogCapture capture;
    EXPECT_EQ(helper.getDatabase(), nullptr);
    EXPECT_EQ(capture->entries().size(), 1u);
}

TEST_F(SQLiteOpenHelperTest, ThreadsShareOneDatabaseAndEachGetsItsOwnRowId) {
    CountingHelper helper("store", false);
    constexpr int kThreads = 4;
    constexpr int kRows = 50;
    std::vector<std::vector<std::int64_t>> ids(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            auto db = helper.getDatabase();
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

} // namespace
