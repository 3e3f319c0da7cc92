// The engine's entry points on the Linux executors, called from several
// threads at once.
#include "RecordingAnalyticsManager.hpp"

#include "VayloAnalytics/VayloMotionAnalysisManager.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/linux/ThreadedTaskRunner.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace vaylo;

// A simulated phone whose queues run on worker threads.
class ThreadedPlatform {
public:
    // Checks that the engine keeps one consistent open log when locations, nearby places and
    // application states arrive from several threads at once. ThreadedPlatform builds a simulated
    // world without installing it, copies its services with the task runners swapped for threaded
    // ones, installs that copy, and reinstalls the previous services when it goes out of scope.
    // After the threads join, the test waits for the engine's queue before reading the stored
    // rows.
    ThreadedPlatform() : previous_(platform::installedServices()), world_(options()) {
        auto services = std::make_shared<platform::Services>(*world_.services());
        services->runners = std::make_shared<platform::linuxos::ThreadedTaskRunnerFactory>();
        platform::install(services);
    }
    // The previous services go back, so later tests see their own platform.
    ~ThreadedPlatform() { platform::install(previous_); }
    ThreadedPlatform(const ThreadedPlatform&) = delete;
    ThreadedPlatform& operator=(const ThreadedPlatform&) = delete;

    platform::sim::World& world() { return world_; }

private:
    static platform::sim::World::Options options() {
        platform::sim::World::Options options;
        // The world must not install itself, since the constructor installs the threaded copy
        // instead.
        options.install = false;
        return options;
    }

    std::shared_ptr<const platform::Services> previous_;
    platform::sim::World world_;
};

TEST(MotionEngineThreadsTest, InputsFromSeveralThreadsNeverInterleaveOnTheOpenLog) {
    ThreadedPlatform threaded;
    VayloInitializer::shared()->optinManager()->setOptinAccepted(Optin::userData, true);
    // No context provider and no distance function are given; this test only counts rows.
    auto engine = VayloMotionAnalysisManager::create(nullptr, std::make_shared<test::RecordingAnalyticsManager>(),
                                                     threaded.world().keyValueStores().standard());
    engine->updateParameters(std::make_shared<MotionAnalysisParameter>());
    // Every location has this timestamp and one point, so all 200 inputs belong to one static log.
    const std::int64_t t0 = 1767225600000;
    constexpr int kThreads = 4;
    constexpr int kEach = 50;

    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                engine->saveAndProcessLocation(std::make_shared<MotionAnalysisLocation>("gps", t0, 48.85, 2.35, 30.0,
                                                                                        3.0, 5.0, 0.0, 0.5, 0.0, 5.0));
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kEach; ++i) {
            engine->enrich(std::make_shared<NearbyPlace>(t0, t0, 48.85, 2.35, 50.0, 1.0, "shop"));
            engine->enrich(std::make_shared<AppState>(MotionAnalysisAppState::foreground, t0, -1));
        }
    });
    for (auto& thread : threads) thread.join();
    // An empty synchronous task returns only after the tasks queued before it, the enrichments
    // included, have run.
    engine->queue()->sync([] {}); // the queued places have run

    auto [log, id] = TDMotionAnalysisDao().getLastMotionAnalysisState();
    ASSERT_TRUE(log);
    // Each of the 4 × 50 locations is counted exactly once.
    EXPECT_EQ(log->getLocationsCount(), kThreads * kEach);
    EXPECT_EQ(log->getLastState(), MotionAnalysisLogState::staticState);
    EXPECT_EQ(TDLocationDao().getLocations(std::nullopt, std::nullopt).size(), std::size_t{kThreads * kEach});
    EXPECT_EQ(TDNearbyPlaceeDao().getNearbyPlaces(std::nullopt, std::nullopt).size(), std::size_t{kEach});
    ASSERT_TRUE(TDMotionAnalysisDao().deleteMotionAnalysisLog(*id));
    // After the open log is deleted no row is left, so the inputs never opened a second log.
    EXPECT_FALSE(TDMotionAnalysisDao().getLastMotionAnalysisState().second.has_value()); // one row only
    // The engine is released while the threaded runners are still installed.
    engine.reset();
}

} // namespace

} // namespace ORVANE_UNITY_ID
