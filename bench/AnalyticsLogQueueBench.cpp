// The analytics log queue on a real disk.
//
// Writes: saveLog of ~800-byte records, one per transaction (WAL, level
// NORMAL), beside the reference storage that every store gets by default (the
// same table, WAL, level FULL, the insert's statement reused) and beside a
// bare sqlite3 loop with the same CREATE text, index and pragmas. A burst of
// 1,000 records sent at once through the group commit. Rows per second each.
// Goals: one record per transaction within 1.2 x the bare loop's time and
// at least 3 x the reference's rate; the burst at least 10 x the reference.
//
// Reads: the 200 oldest of 20,000 waiting rows, with and without the
// ("status", "date") index (goal: indexed at most 0.1 x the unindexed
// time), the COUNT of waiting rows beside it; updateLogsStatus and
// deleteLogs of 200 ids.
//
// Every file lies in one folder on a disk (never tmpfs): ORVANE_BENCH_DIR,
// else a new folder under the current directory, removed at the end. The
// output's context names its filesystem.
#include "support/SmokeRun.hpp"
#include "OrvaneCommon/ContentValues.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/SQLiteDatabase.hpp"
#include "OrvaneCommon/SQLiteOpenHelper.hpp"
#include "OrvaneCommon/TimeProvider.hpp"
#include "VayloAnalytics/DbLogManager.hpp"
#include "platform/sim/World.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vaylo::DbLogManager;

constexpr long kTmpfsMagic = 0x01021994;
constexpr int kRowsForReads = 20000;
constexpr int kIdsPerCall = 200;

const char* kCreateTable = "CREATE TABLE IF NOT EXISTS \"logs\"\n"
                           "(\"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
                           "\"date\" REAL NOT NULL,\n"
                           "\"log\" TEXT NOT NULL,\n"
                           "\"status\" INTEGER NOT NULL DEFAULT (0));";
const char* kCreateIndex = "CREATE INDEX IF NOT EXISTS \"logs_by_status_and_date\" ON \"logs\" (\"status\", \"date\")";

// A clock that moves one millisecond per reading: every row its own date.
class SteppingTime final : public orvane::TimeProvider {
public:
    double getTime() const override { return 1.7e9 + static_cast<double>(ticks_++) / 1000.0; }

private:
    mutable std::atomic<std::int64_t> ticks_{0};
};

// An encoded record of about 800 bytes.
std::string record(int n) {
    std::string text = R"({"t":"app_mobile","d":1734000000000,"data":{"subtype":"CONTEXT","ua":"Host/1.0 Linux",)"
                       R"("application_name":"Host","application_version":"1.0","lib_version":"0.1.0",)"
                       R"("date":1734000000000,"phone_date":1734000000000,"network_status":4,)"
                       R"("phone_id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","vaylo_id":null,"app_state":"fg",)"
                       R"("time_in_db":-1,"battery_level":80,"charging_status":1,"airplane_status":false,"n":)";
    text += std::to_string(n);
    text += R"(,"context":")";
    while (text.size() < 795) text += "abcdefghij";
    text.resize(795);
    text += "\"}}";
    return text;
}

struct Folder {
    fs::path path;
    std::string filesystem;
    bool onTmpfs = false;
};

std::string filesystemName(long type) {
    switch (type) {
    case 0xEF53: return "ext2/3/4";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    case kTmpfsMagic: return "tmpfs";
    case 0x2FC12FC1: return "zfs";
    case 0x6969: return "nfs";
    default: {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", type);
        return hex;
    }
    }
}

const Folder& benchFolder() {
    // Never destroyed: the clean-up at exit still reads it.
    static const Folder& folder = *new Folder([] {
        Folder made;
        const char* given = std::getenv("ORVANE_BENCH_DIR");
        fs::path base = given && *given ? fs::path(given) : fs::current_path();
        std::string pattern = (base / "analytics-queue-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("analytics queue bench: mkdtemp");
            std::exit(1);
        }
        made.path = pattern;
        struct statfs info {};
        if (::statfs(made.path.c_str(), &info) == 0) {
            made.filesystem = filesystemName(static_cast<long>(info.f_type)) + " at " + made.path.string();
            made.onTmpfs = static_cast<long>(info.f_type) == kTmpfsMagic;
        }
        std::atexit([] { fs::remove_all(benchFolder().path); });
        benchmark::AddCustomContext("filesystem", made.filesystem);
        return made;
    }());
    return folder;
}

// The reference: the same table on what every store gets by default.
class ReferenceStore final : public orvane::SQLiteOpenHelper {
public:
    explicit ReferenceStore(const fs::path& folder) : SQLiteOpenHelper("reference-logs", false, folder) {}
    std::int64_t save(const std::string& log) {
        orvane::ContentValues values;
        values.put("date", time_.getTime());
        values.put("log", log);
        return getDatabase()->insert("logs", values);
    }

protected:
    bool onCreate(orvane::SQLiteDatabase& db) override { return db.execSQL(kCreateTable) && db.execSQL(kCreateIndex); }

private:
    SteppingTime time_;
};

// Writes nothing to the standard output while alive (deleteLogs' line).
class QuietStdout {
public:
    QuietStdout() : saved_(::dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

bool refuseTmpfs(benchmark::State& state) {
    if (!benchFolder().onTmpfs) return false;
    state.SkipWithError("the bench folder is on tmpfs: set ORVANE_BENCH_DIR to a folder on a disk");
    return true;
}

// The folder is made before the programme prints its context.
const bool kFolderNoted = !benchFolder().path.empty();

std::shared_ptr<DbLogManager> freshStore(const std::string& name) {
    const auto folder = benchFolder().path / name;
    fs::remove_all(folder);
    return std::make_shared<DbLogManager>(std::make_shared<SteppingTime>(), folder);
}

void BM_SaveLogOnePerTransaction(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = freshStore("queue");
    const auto log = record(1);
    for (auto _ : state) benchmark::DoNotOptimize(store->saveLog(log));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveLogOnePerTransaction)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(orvane::bench::minTime(2.0));

void BM_ReferenceStorageOnePerTransaction(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    fs::remove_all(benchFolder().path / "reference");
    ReferenceStore store(benchFolder().path / "reference");
    const auto log = record(1);
    for (auto _ : state) benchmark::DoNotOptimize(store.save(log));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReferenceStorageOnePerTransaction)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(orvane::bench::minTime(2.0));

void BM_BareSqliteOnePerTransaction(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    const auto path = benchFolder().path / "bare-logs";
    fs::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("cannot open the bare database");
        sqlite3_close(db);
        return;
    }
    sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
    sqlite3_exec(db, kCreateIndex, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"logs\" (\"date\", \"log\") VALUES (?, ?)", -1, &insert, nullptr);
    SteppingTime time;
    const auto log = record(1);
    for (auto _ : state) {
        sqlite3_bind_double(insert, 1, time.getTime());
        sqlite3_bind_text(insert, 2, log.data(), static_cast<int>(log.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
        sqlite3_reset(insert);
        benchmark::DoNotOptimize(sqlite3_last_insert_rowid(db));
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSqliteOnePerTransaction)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(orvane::bench::minTime(2.0));

// 1,000 records sent at once; timed until the last one is reported stored.
void BM_BurstOfAThousandWithGroupCommit(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = freshStore("burst");
    const auto log = record(1);
    std::int64_t stored = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            store->saveLogInGroup(log, [&stored](std::int64_t id) { stored += id > 0 ? 1 : 0; });
        }
        world.runUntilIdle();
    }
    if (stored != state.iterations() * 1000) state.SkipWithError("records were lost");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BurstOfAThousandWithGroupCommit)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(orvane::bench::minTime(2.0));

// The same burst on the reference storage, one transaction each.
void BM_BurstOfAThousandOnTheReference(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    fs::remove_all(benchFolder().path / "reference-burst");
    ReferenceStore store(benchFolder().path / "reference-burst");
    const auto log = record(1);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(store.save(log));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BurstOfAThousandOnTheReference)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 20,000 waiting rows, with or without the index.
std::shared_ptr<DbLogManager> filledStore(bool withIndex) {
    auto store = freshStore(withIndex ? "read-indexed" : "read-unindexed");
    std::vector<std::string> logs;
    for (int i = 0; i < kRowsForReads; ++i) logs.push_back(record(i));
    store->saveLogs(logs);
    if (!withIndex) store->getDatabase()->execSQL("DROP INDEX \"logs_by_status_and_date\"");
    store->getDatabase()->execSQL("ANALYZE");
    return store;
}

void BM_OldestTwoHundredOfTwentyThousand(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = filledStore(state.range(0) != 0);
    for (auto _ : state) {
        auto rows = store->getLogOrderedByDate(kIdsPerCall);
        if (rows.size() != kIdsPerCall) state.SkipWithError("short batch");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kIdsPerCall);
    state.SetLabel(state.range(0) ? "with index" : "without index");
}
BENCHMARK(BM_OldestTwoHundredOfTwentyThousand)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CountWaitingOfTwentyThousand(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = filledStore(state.range(0) != 0);
    for (auto _ : state) {
        if (store->countLogsToPush() != kRowsForReads) state.SkipWithError("wrong count");
    }
    state.SetLabel(state.range(0) ? "with index" : "without index");
}
BENCHMARK(BM_CountWaitingOfTwentyThousand)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

std::vector<std::int64_t> firstIds(std::int64_t from) {
    std::vector<std::int64_t> ids;
    for (std::int64_t id = from; id < from + kIdsPerCall; ++id) ids.push_back(id);
    return ids;
}

void BM_UpdateStatusOfTwoHundredIds(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = filledStore(true);
    const auto ids = firstIds(1);
    int status = 1;
    for (auto _ : state) {
        if (store->updateLogsStatus(ids, status) != kIdsPerCall) state.SkipWithError("short update");
        status = 1 - status;
    }
    state.SetItemsProcessed(state.iterations() * kIdsPerCall);
}
BENCHMARK(BM_UpdateStatusOfTwoHundredIds)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_DeleteTwoHundredIds(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = filledStore(true);
    std::vector<std::string> logs(kIdsPerCall, record(7));
    QuietStdout quiet; // each call writes its line
    for (auto _ : state) {
        state.PauseTiming();
        const auto ids = store->saveLogs(logs);
        state.ResumeTiming();
        if (store->deleteLogs(ids) != kIdsPerCall) state.SkipWithError("short delete");
    }
    state.SetItemsProcessed(state.iterations() * kIdsPerCall);
}
BENCHMARK(BM_DeleteTwoHundredIds)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
