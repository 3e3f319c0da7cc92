// The motion analysis engine on the simulated world, its store on a real disk.
//
// A day: 8,640 locations, one every 10 s (20 h still at two places, 2 h
// walking at 1.4 m/s, 2 h driving at 14 m/s), over two earlier days of
// location and application-state rows, through saveAndProcessLocation with
// the default thresholds; records go to a manager that counts them. Inputs
// per second of wall-clock time (goal: at least 5,000), goal_ratio (the goal
// over the rate: at most 1 meets it) and the number of closes.
//
// A close: closeCurrentLog of a static log whose window holds 1,000 and
// 4,320 stored locations (with two earlier days of rows around), time per
// close.
//
// Every file lies in one folder on a disk (never tmpfs): ORVANE_BENCH_DIR,
// else a new folder under the current directory, removed at the end.
#include "VayloAnalytics/AnalyticsManager.hpp"
#include "VayloAnalytics/VayloMotionAnalysisManager.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/sim/World.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/vfs.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vaylo;

constexpr long kTmpfsMagic = 0x01021994;
constexpr double kGoalInputsPerSecond = 5000.0;
constexpr int kLocationsPerDay = 8640;
constexpr double kStepSeconds = 10.0;
constexpr double kMetresPerDegreeOfLongitude = 111320.0; // at the equator

// Counts the records it is handed.
class CountingAnalyticsManager final : public AnalyticsManager {
public:
    void sendLog(std::shared_ptr<VayloLog> log) override {
        if (log) sent.fetch_add(1);
    }
    void pushLogsNow() override {}
    std::atomic<std::int64_t> sent{0};
};

struct Folder {
    fs::path path;
    bool onTmpfs = false;
};

const Folder& benchFolder() {
    // Never destroyed: the clean-up at exit still reads it.
    static const Folder& folder = *new Folder([] {
        Folder made;
        const char* given = std::getenv("ORVANE_BENCH_DIR");
        const fs::path base = given && *given ? fs::path(given) : fs::current_path();
        std::string pattern = (base / "motion-analysis-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("motion analysis bench: mkdtemp");
            std::exit(1);
        }
        made.path = pattern;
        struct statfs info {};
        if (::statfs(made.path.c_str(), &info) == 0) made.onTmpfs = static_cast<long>(info.f_type) == kTmpfsMagic;
        std::atexit([] { fs::remove_all(benchFolder().path); });
        benchmark::AddCustomContext("motion_bench_folder", made.path.string());
        return made;
    }());
    return folder;
}

const bool kFolderNoted = !benchFolder().path.empty();

// A simulated phone whose files (VayloConnection's database among them) lie
// in a fresh folder of the bench folder, with the opt-in given.
class Phone {
public:
    explicit Phone(const std::string& name) : world_(options(name)) {
        VayloInitializer::shared()->optinManager()->setOptinAccepted(Optin::userData, true);
        world_.motion().answerHistoryQueriesFrom({});
        engine_ = VayloMotionAnalysisManager::create(
            orvane::MotionContextProvider::create(std::make_shared<orvane::MotionActivityManager>()), counter_,
            world_.keyValueStores().standard());
        engine_->updateParameters(std::make_shared<MotionAnalysisParameter>());
        world_.runUntilIdle();
    }
    ~Phone() { engine_.reset(); }

    platform::sim::World& world() { return world_; }
    VayloMotionAnalysisManager& engine() { return *engine_; }
    std::int64_t closes() const { return counter_->sent.load(); }
    std::int64_t nowMs() const { return static_cast<std::int64_t>(world_.now() * 1000); }

    // Rows of two earlier days: a location every 10 s and an application
    // state every hour, ending an hour before now.
    void fillEarlierDays() {
        TDLocationDao locations;
        TDAppStateDao appStates;
        const std::int64_t end = nowMs() - 3600000;
        const std::int64_t start = end - 2 * 86400000LL;
        for (std::int64_t ts = start; ts < end; ts += 10000) {
            locations.saveLocation(location(ts, 0.5));
            if ((ts - start) % 3600000 == 0) {
                appStates.saveAppState(AppState(MotionAnalysisAppState::background, ts, ts + 3599999));
            }
        }
    }

    static MotionAnalysisLocation location(std::int64_t ts, double lng) {
        return MotionAnalysisLocation("gps", ts, 43.6, lng, 150.0, 4.0, 8.0, 0.0, 1.0, 0.0, 10.0);
    }

private:
    static platform::sim::World::Options options(const std::string& name) {
        platform::sim::World::Options options;
        options.dataFolder = benchFolder().path / name;
        fs::remove_all(options.dataFolder);
        fs::create_directories(options.dataFolder);
        return options;
    }

    platform::sim::World world_;
    std::shared_ptr<CountingAnalyticsManager> counter_ = std::make_shared<CountingAnalyticsManager>();
    std::shared_ptr<VayloMotionAnalysisManager> engine_;
};

// Metres east of the day's start, at second `s` of the day: home until 7 h,
// a walk, a drive, work until 17 h, a drive, a walk, home again.
double eastAt(double s) {
    constexpr double h = 3600.0;
    const double walk = 1.4 * h;
    const double drive = 14.0 * h;
    if (s < 7 * h) return 0;
    if (s < 8 * h) return 1.4 * (s - 7 * h);
    if (s < 9 * h) return walk + 14.0 * (s - 8 * h);
    if (s < 17 * h) return walk + drive;
    if (s < 18 * h) return walk + drive - 14.0 * (s - 17 * h);
    if (s < 19 * h) return walk - 1.4 * (s - 18 * h);
    return 0;
}

bool refuseTmpfs(benchmark::State& state) {
    if (!benchFolder().onTmpfs) return false;
    state.SkipWithError("the bench folder is on tmpfs: set ORVANE_BENCH_DIR to a folder on a disk");
    return true;
}

void BM_DayOfLocations(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    Phone phone("day");
    phone.fillEarlierDays();
    std::vector<std::shared_ptr<MotionAnalysisLocation>> day;
    day.reserve(kLocationsPerDay);
    const std::int64_t start = phone.nowMs();
    for (int k = 0; k < kLocationsPerDay; ++k) {
        const double s = k * kStepSeconds;
        day.push_back(std::make_shared<MotionAnalysisLocation>(Phone::location(
            start + static_cast<std::int64_t>(s * 1000), 0.5 + eastAt(s) / kMetresPerDegreeOfLongitude)));
    }
    std::int64_t inputs = 0;
    for (auto _ : state) {
        for (const auto& location : day) {
            phone.world().advance(kStepSeconds);
            phone.engine().saveAndProcessLocation(location);
        }
        phone.world().advance(VayloMotionAnalysisManager::historyWaitLimitSeconds);
        inputs += kLocationsPerDay;
    }
    state.SetItemsProcessed(inputs);
    state.counters["inputs_per_s"] = benchmark::Counter(static_cast<double>(inputs), benchmark::Counter::kIsRate);
    state.counters["goal_ratio"] = benchmark::Counter(static_cast<double>(inputs) / kGoalInputsPerSecond,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["closes"] = static_cast<double>(phone.closes());
}
BENCHMARK(BM_DayOfLocations)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CloseOfAStaticLog(benchmark::State& state) {
    if (refuseTmpfs(state)) return;
    const auto stored = static_cast<int>(state.range(0));
    Phone phone("close");
    phone.fillEarlierDays();
    TDLocationDao locations;
    TDMotionAnalysisDao logs;
    const std::int64_t start = phone.nowMs();
    const std::int64_t end = start + (stored - 1) * 10000LL;
    for (int k = 0; k < stored; ++k) locations.saveLocation(Phone::location(start + k * 10000LL, 0.5));
    const MotionAnalysisLog log(start, end, 43.6, 0.5, 150.0, 43.6 * stored, 0.5 * stored, 150.0 * stored, stored,
                                MotionAnalysisLogState::staticState);
    for (auto _ : state) {
        state.PauseTiming();
        const auto id = logs.saveMotionAnalysis(log);
        state.ResumeTiming();
        benchmark::DoNotOptimize(phone.engine().closeCurrentLog(log, id));
        phone.world().runUntilIdle(); // the activity history's answer sends the record
    }
    state.counters["records"] = static_cast<double>(phone.closes());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CloseOfAStaticLog)->Arg(1000)->Arg(4320)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
