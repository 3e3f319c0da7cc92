#pragma once

#include "RecordingAnalyticsManager.hpp"

#include "OrvaneCommon/MotionActivityManager.hpp"
#include "OrvaneProvider/context/MotionContextProvider.hpp"
#include "VayloAnalytics/VayloMotionAnalysisManager.hpp"
#include "VayloConnection/VayloDbManager.hpp"
#include "VayloConnection/VayloInitializer.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace motiontest {

using namespace vaylo;
using Json = nlohmann::ordered_json;
using State = MotionAnalysisLogState;

// Metres per degree of the planar distance the engine is given: a power of
// two, so that offsets such as 200 m are exact in degrees.
inline constexpr double kMetresPerDegree = 1024.0;

// The motion engine on a simulated world, with the opt-in accepted, the
// activity history answered (empty) on the world's next run, records going
// to a recording manager, and a planar distance: hypot of the degree
// differences times kMetresPerDegree (NaN while distanceIsNaN).
class MotionEngineFixture : public ::testing::Test {
protected:
    MotionEngineFixture() {
        VayloInitializer::shared()->optinManager()->setOptinAccepted(Optin::userData, true);
        world.motion().answerHistoryQueriesFrom({});
        engine = makeEngine(std::make_shared<orvane::MotionActivityManager>());
    }

    std::shared_ptr<VayloMotionAnalysisManager> makeEngine(std::shared_ptr<orvane::MotionActivityManager> activities) {
        provider = orvane::MotionContextProvider::create(std::move(activities));
        return VayloMotionAnalysisManager::create(provider, analytics, world.keyValueStores().standard(),
                                                  [this](double fromLat, double fromLng, double toLat, double toLng) {
                                                      if (distanceIsNaN)
                                                          return std::numeric_limits<double>::quiet_NaN();
                                                      return std::hypot(toLat - fromLat, toLng - fromLng) *
                                                             kMetresPerDegree;
                                                  });
    }

    // Opens the parameters gate with the default thresholds.
    void start() {
        engine->updateParameters(std::make_shared<MotionAnalysisParameter>());
        world.runUntilIdle();
    }

    // A location `dt` ms after t0, `east` metres east of (0, 0).
    std::shared_ptr<MotionAnalysisLocation> at(std::int64_t dt, double east = 0, double north = 0) const {
        return std::make_shared<MotionAnalysisLocation>("gps", t0 + dt, north / kMetresPerDegree,
                                                        east / kMetresPerDegree, 10.0, 3.0, 5.0, 1.0, 0.5, 90.0, 5.0);
    }
    void feed(std::int64_t dt, double east = 0) {
        engine->saveAndProcessLocation(at(dt, east));
        world.runUntilIdle();
    }

    TDMotionAnalysisDao::LastState openLog() { return logDao.getLastMotionAnalysisState(); }
    std::size_t storedLocations() { return locationDao.getLocations(std::nullopt, std::nullopt).size(); }

    // The payloads of the records sent so far.
    std::vector<Json> records() const {
        std::vector<Json> payloads;
        for (const auto& log : analytics->logs) {
            Json json;
            EXPECT_FALSE(log->encode(json).has_value());
            payloads.push_back(json["data"]);
        }
        return payloads;
    }

    // Runs `text` on VayloConnection's database; answers SQLite's result.
    int sql(const std::string& text) {
        auto db = VayloDbManager::shared();
        int result = SQLITE_ERROR;
        db->dbQueue()->sync(
            [&] { result = sqlite3_exec(db->databasePointer(), text.c_str(), nullptr, nullptr, nullptr); });
        return result;
    }

    void expectBackgroundTasksBalanced() {
        EXPECT_EQ(world.application().backgroundTasksBegun(), world.application().backgroundTasksEnded());
        EXPECT_EQ(world.application().openBackgroundTaskCount(VayloMotionAnalysisManager::backgroundTaskName), 0u);
    }

    platform::sim::World world;
    testsupport::ScopedLogCapture logs;
    const std::int64_t t0 = static_cast<std::int64_t>(world.now() * 1000);
    bool distanceIsNaN = false;
    std::shared_ptr<test::RecordingAnalyticsManager> analytics = std::make_shared<test::RecordingAnalyticsManager>();
    std::shared_ptr<orvane::MotionContextProvider> provider;
    std::shared_ptr<VayloMotionAnalysisManager> engine;
    TDMotionAnalysisDao logDao;
    TDLocationDao locationDao;
    TDAppStateDao appStateDao;
    TDNearbyPlaceeDao nearbyPlaceDao;
};

} // namespace motiontest
