// The analytics log queue (DbLogManager) on a real disk, beside the stores
// it is measured against, in the same run, alternated with it.
//
// The queue keeps its rows in write-ahead-log mode at synchronous NORMAL (a
// commit is appended to the log, not synced), its insert's statement
// prepared once. Its references:
//  - the bare loop: sqlite3 called directly on a file of its own, the
//    queue's CREATE text and index, WAL at synchronous NORMAL as the queue,
//    one prepared INSERT bound and stepped per row: the floor of the queue's
//    own settings;
//  - the default store: the queue's table (same CREATE text and index) in a
//    store on SQLiteOpenHelper's defaults, WAL at synchronous FULL (every
//    commit synced), rows inserted through SQLiteDatabase::insert (statement
//    kept): what the queue would cost at the durability every store gets
//    unless it says otherwise.
//
// Writes, ~800-byte records:
//  - SaveLogBesideBareLoop: saveLog, one record per transaction, and the
//    bare loop's insert, row by row. Goal: within 1.2 x the bare loop's time.
//  - SaveLogBesideDefaultStore: saveLog and the default store's insert, row
//    by row. Goal: at least 3 x the default store's rate. (The default
//    store's syncs also write out the queue's pages on most filesystems:
//    saveLog's figure here is above the one beside the bare loop.)
//  - BurstBesideDefaultStore: 1,000 records sent at once through the group
//    commit (saveLogInGroup), timed until the last one is reported stored,
//    then 100 rows on the default store, one transaction each. Goal: the
//    burst at least 10 x the default store's rate.
// Reads, of 20,000 waiting rows:
//  - OldestTwoHundredIndexedBesideUnindexed: the 200 oldest, with and
//    without the ("status", "date") index (two stores), alternated. Goal:
//    indexed at most 0.1 x the unindexed time.
//  - CountWaitingOfTwentyThousand: the COUNT of waiting rows, with and
//    without the index.
//  - UpdateStatusOfTwoHundredIds, DeleteTwoHundredIds: updateLogsStatus and
//    deleteLogs of 200 ids.
// Each case with a goal prints both sides' figures, "ratio" (the first
// side's over the second's: times where the goal is "goal_max", rates where
// it is "goal_min") and its goal; its "Time" column covers both sides of an
// iteration.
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
#include <chrono>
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

// The default store: the queue's table on SQLiteOpenHelper's defaults (WAL
// at synchronous FULL), rows inserted through SQLiteDatabase::insert.
class DefaultSettingsStore final : public orvane::SQLiteOpenHelper {
public:
    explicit DefaultSettingsStore(const fs::path& folder) : SQLiteOpenHelper("default-settings-logs", false, folder) {}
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

// The bare loop: sqlite3 called directly, the queue's table, WAL at
// synchronous NORMAL as the queue, one prepared INSERT.
class BareLoop {
public:
    explicit BareLoop(const fs::path& path) {
        fs::remove(path);
        ok_ = sqlite3_open(path.c_str(), &db_) == SQLITE_OK && exec(kCreateTable) && exec(kCreateIndex) &&
              exec("PRAGMA journal_mode = WAL") && exec("PRAGMA synchronous = NORMAL") &&
              sqlite3_prepare_v2(db_, "INSERT INTO \"logs\" (\"date\", \"log\") VALUES (?, ?)", -1, &insert_,
                                 nullptr) == SQLITE_OK;
    }
    ~BareLoop() {
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;

    bool ok() const { return ok_; }
    bool save(const std::string& log) {
        sqlite3_bind_double(insert_, 1, time_.getTime());
        sqlite3_bind_text(insert_, 2, log.data(), static_cast<int>(log.size()), SQLITE_STATIC);
        const bool done = sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        return done;
    }

private:
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    SteppingTime time_;
    bool ok_ = false;
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Seconds spent in `first` and in `second`, run one after the other in each
// iteration, so that both meet the same disk and machine.
struct SideBySide {
    double first = 0;
    double second = 0;
};
template <typename First, typename Second>
SideBySide timeSideBySide(benchmark::State& state, First first, Second second) {
    Clock::duration inFirst{};
    Clock::duration inSecond{};
    for (auto _ : state) {
        const auto start = Clock::now();
        first();
        const auto middle = Clock::now();
        second();
        const auto end = Clock::now();
        inFirst += middle - start;
        inSecond += end - middle;
    }
    return {seconds(inFirst), seconds(inSecond)};
}

// Writes a pair's two figures, the first's ratio to the second and the goal
// of that ratio (`goalName`: "goal_max" or "goal_min").
void reportPair(benchmark::State& state, const char* firstName, double first, const char* secondName, double second,
                const char* goalName, double goal) {
    state.counters[firstName] = first;
    state.counters[secondName] = second;
    state.counters["ratio"] = first / second;
    state.counters[goalName] = goal;
}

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

void BM_SaveLogBesideBareLoop(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = freshStore("queue-beside-bare");
    BareLoop bare(benchFolder().path / "bare-logs");
    if (!bare.ok()) {
        state.SkipWithError("cannot open the bare loop's database");
        return;
    }
    const auto log = record(1);
    const auto timed = timeSideBySide(
        state,
        [&] {
            if (store->saveLog(log) < 0) state.SkipWithError("saveLog failed");
        },
        [&] {
            if (!bare.save(log)) state.SkipWithError("the bare loop's insert failed");
        });
    const double n = static_cast<double>(state.iterations());
    reportPair(state, "saveLog_us", timed.first * 1e6 / n, "bare_us", timed.second * 1e6 / n, "goal_max", 1.2);
    state.SetLabel("bare: sqlite3 directly, WAL, synchronous NORMAL");
}
BENCHMARK(BM_SaveLogBesideBareLoop)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(orvane::bench::minTime(2.0));

void BM_SaveLogBesideDefaultStore(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = freshStore("queue-beside-default");
    fs::remove_all(benchFolder().path / "default");
    DefaultSettingsStore reference(benchFolder().path / "default");
    const auto log = record(1);
    const auto timed = timeSideBySide(
        state,
        [&] {
            if (store->saveLog(log) < 0) state.SkipWithError("saveLog failed");
        },
        [&] {
            if (reference.save(log) < 0) state.SkipWithError("the default store's insert failed");
        });
    const double n = static_cast<double>(state.iterations());
    reportPair(state, "saveLog_per_s", n / timed.first, "default_per_s", n / timed.second, "goal_min", 3);
    state.SetLabel("default store: SQLiteOpenHelper, WAL, synchronous FULL");
}
BENCHMARK(BM_SaveLogBesideDefaultStore)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(orvane::bench::minTime(2.0));

// 1,000 records sent at once, timed until the last one is reported stored;
// then rows on the default store, one transaction each.
constexpr int kBurst = 1000;
constexpr int kDefaultRowsPerBurst = 100;

void BM_BurstBesideDefaultStore(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto store = freshStore("burst");
    fs::remove_all(benchFolder().path / "default-burst");
    DefaultSettingsStore reference(benchFolder().path / "default-burst");
    const auto log = record(1);
    std::int64_t stored = 0;
    const auto timed = timeSideBySide(
        state,
        [&] {
            for (int i = 0; i < kBurst; ++i) {
                store->saveLogInGroup(log, [&stored](std::int64_t id) { stored += id > 0 ? 1 : 0; });
            }
            world.runUntilIdle();
        },
        [&] {
            for (int i = 0; i < kDefaultRowsPerBurst; ++i) {
                if (reference.save(log) < 0) state.SkipWithError("the default store's insert failed");
            }
        });
    if (stored != state.iterations() * kBurst) state.SkipWithError("records were lost");
    const double n = static_cast<double>(state.iterations());
    reportPair(state, "burst_per_s", n * kBurst / timed.first, "default_per_s", n * kDefaultRowsPerBurst / timed.second,
               "goal_min", 10);
    state.SetLabel("1000 in group commit; default store: 100 rows, one transaction each");
}
BENCHMARK(BM_BurstBesideDefaultStore)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(orvane::bench::minTime(2.0));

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

void BM_OldestTwoHundredIndexedBesideUnindexed(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    platform::sim::World world;
    auto indexed = filledStore(true);
    auto unindexed = filledStore(false);
    // Each side reads its batch to the end, checked outside the timed calls'
    // count: a short batch is an error.
    const auto read = [&state](DbLogManager& store) {
        auto rows = store.getLogOrderedByDate(kIdsPerCall);
        if (rows.size() != kIdsPerCall) state.SkipWithError("short batch");
        benchmark::DoNotOptimize(rows);
    };
    const auto timed = timeSideBySide(
        state, [&] { read(*indexed); }, [&] { read(*unindexed); });
    const double n = static_cast<double>(state.iterations());
    reportPair(state, "indexed_us", timed.first * 1e6 / n, "unindexed_us", timed.second * 1e6 / n, "goal_max", 0.1);
}
BENCHMARK(BM_OldestTwoHundredIndexedBesideUnindexed)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
