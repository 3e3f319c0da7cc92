/*
 * Drives RangingManagerBgFg against a simulated platform World and checks the background tasks,
 * consumer armings, ranged regions and log entries it leaves. Each test calls build() first, which
 * creates the manager, registers it with the location dispatcher so simulated region events reach
 * it, names two UUID regions and one per-beacon region, and preloads a region the region manager
 * does not know. scan() then sets the foreground and background flags. onAppInBackground() must
 * come before region events for them to open a background period, because events seen in
 * foreground start nothing. A period ends through stopRangingInBackground(), task expiry, a return
 * to foreground, new parameters, reset() or destruction.
 */
#include "BeaconTestSupport.hpp"

#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneBeaconDetection/ranging/RangingManagerBgFg.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace beacontest;
using orvane::RangingManagerBgFg;
using orvane::RangingManagerBgFgParameters;
using Strings = std::vector<std::string>;

// Counts calls to beforeStartingBackgroundRanging. Tests compare armings with backgroundTasksBegun
// to check that the consumer is armed once per opened period, not once per region event.
class CountingConsumer : public orvane::BackgroundRangingConsumer {
public:
    int armings = 0;
    void beforeStartingBackgroundRanging() override { ++armings; }
};

class RangingManagerTest : public ::testing::Test {
protected:
    // Without a synchro argument, region events start ranging at once. With a ManualSynchro, the
    // manager first launches the synchronisation and opens its period only when the test calls
    // completeAll(). The kUuidC region is put straight into the simulator, so it is monitored but
    // unknown to the region manager, which is what makes its exit foreign in the exit test.
    void build(std::shared_ptr<orvane::ParameterBackgroundSynchro> synchro = nullptr) {
        manager =
            RangingManagerBgFg::create(world.services()->application, regionManager, consumer, std::move(synchro));
        dispatcher->addDelegate(manager);
        regionManager->updateParameters(Strings{kUuidA, kUuidB});
        regionManager->updateMonitoredBeaconRegions({placeBeacon(kUuidA, 1, 1)});
        sim.preloadMonitoredRegion(platform::BeaconRegion(*platform::Uuid::parse(kUuidC), "host.region"));
    }
    // The first flag allows foreground scanning and the second background scanning. Each call
    // passes a new object with both flags, so scan(true, false) also turns background scanning
    // off.
    void scan(bool foreground, bool background) {
        manager->updateParameters(std::make_shared<RangingManagerBgFgParameters>(foreground, background));
    }
    // True only when both UUID regions are ranged, which is how the tests tell that a period or
    // foreground ranging really started.
    bool rangingUuidRegions() const {
        return sim.isRanging(uuidRegionId(kUuidA)) && sim.isRanging(uuidRegionId(kUuidB));
    }
    // Counts only tasks open under the manager's task name.
    std::size_t openTasks() const { return app.openBackgroundTaskCount("orvane.BeaconDetection.bgTask"); }

    // Members are initialised in declaration order: the World comes first so the sim and app
    // references bind to its services, and the dispatcher and region manager share one
    // LocationManager. manager stays null until build().
    platform::sim::World world;
    platform::sim::SimLocationService& sim = world.location();
    platform::sim::SimApplication& app = world.application();
    std::shared_ptr<orvane::LocationManager> locationManager = std::make_shared<orvane::LocationManager>();
    std::shared_ptr<orvane::LocationDispatcher> dispatcher = orvane::LocationDispatcher::create(locationManager);
    std::shared_ptr<orvane::BeaconRegionManager> regionManager =
        std::make_shared<orvane::BeaconRegionManager>(locationManager);
    std::shared_ptr<CountingConsumer> consumer = std::make_shared<CountingConsumer>();
    std::shared_ptr<RangingManagerBgFg> manager;
};

TEST_F(RangingManagerTest, EntryInAUuidRegionInBackgroundOpensOneRangingPeriod) {
    testsupport::ScopedLogCapture capture;
    build();
    scan(true, true);
    manager->onAppInBackground();
    EXPECT_FALSE(rangingUuidRegions()); // foreground ranging stopped

    ASSERT_TRUE(sim.enterRegion(uuidRegionId(kUuidA)));
    // One entry opens exactly one period: one task begun and still open, one arming, and both UUID
    // regions ranged, not only the region entered.
    EXPECT_EQ(app.backgroundTasksBegun(), 1u);
    EXPECT_EQ(openTasks(), 1u);
    EXPECT_EQ(consumer->armings, 1);
    EXPECT_TRUE(rangingUuidRegions());
    EXPECT_TRUE(manager->isRangingInBackground());

    auto enter = capture->matching("enter in region: ");
    ASSERT_EQ(enter.size(), 1u);
    // The log entry keeps its pieces apart: the message, the region id, the flag text and the
    // background state as the string "true".
    EXPECT_EQ(enter[0].items, (Strings{"enter in region: ", uuidRegionId(kUuidA), " - isOnBackground: ", "true"}));
    EXPECT_EQ(enter[0].file, "beacondetection/OrvaneBeaconDetection/ranging/RangingManagerBgFg");
    EXPECT_EQ(enter[0].function, "locationManager(_:didEnterRegion:)");
    EXPECT_EQ(countMessages(*capture, "start ranging in background on entry in uuid region"), 1u);
    EXPECT_EQ(countMessages(*capture, "RangingManager - start ranging"), 1u);

    // A second entry, and exits, while ranging: nothing more.
    sim.enterRegion(uuidRegionId(kUuidB));
    sim.exitRegion(beaconRegionId(kUuidA, 1, 1));
    EXPECT_EQ(app.backgroundTasksBegun(), 1u);
    EXPECT_EQ(consumer->armings, 1);

    // The notifier's stop request closes the period.
    manager->stopRangingInBackground();
    // Stopping ends the one task and resets the stored identifier to invalidBackgroundTask, so a
    // later end has nothing to act on.
    EXPECT_FALSE(sim.isRanging(uuidRegionId(kUuidA)));
    EXPECT_EQ(openTasks(), 0u);
    EXPECT_EQ(app.backgroundTasksEnded(), 1u);
    EXPECT_EQ(manager->bgTaskIdentifier(), platform::invalidBackgroundTask);
    EXPECT_EQ(countMessages(*capture, "RangingManager - end background task"), 1u);

    // The next event opens the next period.
    sim.exitRegion(uuidRegionId(kUuidB));
    // Exits count as events too: leaving UUID region B after the close opens a second period and
    // arms the consumer again.
    EXPECT_EQ(app.backgroundTasksBegun(), 2u);
    EXPECT_EQ(consumer->armings, 2);
}

TEST_F(RangingManagerTest, ExitsOfKitRegionsInBackgroundOpenAPeriodAndForeignExitsOnlyLog) {
    testsupport::ScopedLogCapture capture;
    build();
    scan(false, true);
    manager->onAppInBackground();

    // The foreign region's exit is only logged and no task begins, so a background period needs
    // one of the region manager's regions.
    ASSERT_TRUE(sim.exitRegion("host.region"));
    EXPECT_EQ(countMessages(*capture, "exit from a region which is not a Orvane Beacon Region - no ranging launch"),
              1u);
    EXPECT_EQ(app.backgroundTasksBegun(), 0u);

    // Leaving the per-beacon region opens a period that ranges both UUID regions, not just the
    // left beacon's UUID.
    ASSERT_TRUE(sim.exitRegion(beaconRegionId(kUuidA, 1, 1)));
    EXPECT_EQ(countMessages(*capture, "start ranging in background on exit from region"), 1u);
    EXPECT_EQ(app.backgroundTasksBegun(), 1u);
    EXPECT_TRUE(rangingUuidRegions());
    // The left per-beacon region is no longer monitored.
    EXPECT_FALSE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
    auto stop = capture->matching("stop monitoring region: ");
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].items, (Strings{"stop monitoring region: ", beaconRegionId(kUuidA, 1, 1)}));
}

TEST_F(RangingManagerTest, RegionEventsInForegroundNeverStartBackgroundRanging) {
    build();
    scan(false, true);
    // Enabled background scanning alone starts nothing here: before onAppInBackground, entries and
    // exits are ignored, and foreground scanning is off, so nothing is ranged.
    sim.enterRegion(uuidRegionId(kUuidA));
    sim.exitRegion(uuidRegionId(kUuidA));
    sim.exitRegion(beaconRegionId(kUuidA, 1, 1));
    EXPECT_EQ(app.backgroundTasksBegun(), 0u);
    EXPECT_EQ(consumer->armings, 0);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    // Leaving a per-beacon region in foreground still stops its monitoring,
    // and the next choice naming it monitors it again.
    EXPECT_FALSE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
    regionManager->updateMonitoredBeaconRegions({placeBeacon(kUuidA, 1, 1)});
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
}

TEST_F(RangingManagerTest, WithoutBackgroundScanningNoPeriodOpens) {
    auto synchro = std::make_shared<ManualSynchro>();
    build(synchro);
    scan(true, false);
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    EXPECT_EQ(synchro->launches, 1); // the synchronisation still runs
    synchro->completeAll();
    // Background scanning is off, so the finished synchronisation opens no period and clears the
    // in-progress flag.
    EXPECT_EQ(app.backgroundTasksBegun(), 0u);
    EXPECT_EQ(consumer->armings, 0);
    EXPECT_FALSE(manager->bgActionInProgress());
}

TEST_F(RangingManagerTest, EventsDuringTheSynchronisationLaunchItOnceAndItsCompletionOpensOnePeriod) {
    testsupport::ScopedLogCapture capture;
    auto synchro = std::make_shared<ManualSynchro>();
    build(synchro);
    scan(true, true);
    manager->onAppInBackground();

    sim.enterRegion(uuidRegionId(kUuidA));
    // Two events while the synchronisation runs launch it once, yet each logs its launch line, so
    // that message counts 2, not the launch count.
    sim.exitRegion(uuidRegionId(kUuidB));
    EXPECT_EQ(synchro->launches, 1);
    EXPECT_TRUE(manager->bgActionInProgress());
    EXPECT_EQ(countMessages(*capture, "RangingManager - launch background synchro before ranging"), 2u);
    EXPECT_EQ(app.backgroundTasksBegun(), 0u);

    // The one completion opens one period for both events: one task, one arming, and the
    // in-progress flag cleared.
    synchro->completeAll();
    EXPECT_EQ(countMessages(*capture, "RangingManager - background synchro end"), 1u);
    EXPECT_EQ(capture->matching("RangingManager - background synchro end")[0].function,
              "doActionInBackgroundAndStartRanging()");
    EXPECT_EQ(app.backgroundTasksBegun(), 1u);
    EXPECT_EQ(consumer->armings, 1);
    EXPECT_TRUE(rangingUuidRegions());
    EXPECT_FALSE(manager->bgActionInProgress());
}

// A synchronisation that completes after the return to foreground must not
// open a background period: nothing would ever end its task.
TEST_F(RangingManagerTest, ASynchronisationCompletingInForegroundOpensNoPeriod) {
    auto synchro = std::make_shared<ManualSynchro>();
    build(synchro);
    scan(false, true);
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    manager->onAppInForeground();

    synchro->completeAll();
    EXPECT_EQ(app.backgroundTasksBegun(), 0u);
    EXPECT_EQ(consumer->armings, 0);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    EXPECT_FALSE(manager->isRangingInBackground());
    EXPECT_EQ(manager->bgTaskIdentifier(), platform::invalidBackgroundTask);

    // The next background period works as usual and its task ends.
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    synchro->completeAll();
    EXPECT_EQ(openTasks(), 1u);
    manager->stopRangingInBackground();
    EXPECT_EQ(openTasks(), 0u);
    // strayBackgroundTaskEnds stays 0: the manager ended only the task it began in this period.
    EXPECT_EQ(app.strayBackgroundTaskEnds(), 0u);
}

TEST_F(RangingManagerTest, TheTaskExpiryClosesThePeriodAndEndsTheTaskOnce) {
    testsupport::ScopedLogCapture capture;
    build();
    scan(true, true);
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    ASSERT_EQ(openTasks(), 1u);

    // Expiry returns the number of tasks it expired. The manager's handler then stops ranging,
    // ends the task and clears the identifier without any stop request.
    EXPECT_EQ(app.expireAllBackgroundTasks(), 1u);
    EXPECT_EQ(openTasks(), 0u);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    EXPECT_FALSE(manager->isRangingInBackground());
    EXPECT_EQ(manager->bgTaskIdentifier(), platform::invalidBackgroundTask);
    auto expiry = capture->matching(" ranging bg task has expery - stop ranging");
    ASSERT_EQ(expiry.size(), 1u);
    EXPECT_EQ(expiry[0].message(), " ranging bg task has expery - stop ranging");
    EXPECT_EQ(expiry[0].function, "startRangingInBackground()");

    manager->stopRangingInBackground(); // a late stop request ends nothing
    manager->onAppInForeground();
    // After expiry, neither the late stop nor the return to foreground ends the task again: one
    // end and none stray.
    EXPECT_EQ(app.backgroundTasksEnded(), 1u);
    EXPECT_EQ(app.strayBackgroundTaskEnds(), 0u);
}

TEST_F(RangingManagerTest, ReturningToForegroundClosesThePeriodAndRestartsForegroundRanging) {
    testsupport::ScopedLogCapture capture;
    build();
    scan(true, true);
    EXPECT_TRUE(rangingUuidRegions());
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    ASSERT_EQ(openTasks(), 1u);

    // Coming back ends the open task and, as foreground scanning is on, ranges both UUID regions
    // again.
    manager->onAppInForeground();
    EXPECT_EQ(openTasks(), 0u);
    EXPECT_EQ(app.backgroundTasksEnded(), 1u);
    EXPECT_TRUE(rangingUuidRegions());
    EXPECT_FALSE(manager->isOnBackground());

    manager->onAppInForeground(); // nothing was ranging in background: still logged
    // The stop step runs on each return, so its log line appears twice while only one task was
    // ever ended.
    EXPECT_EQ(countMessages(*capture, "RangingManager - stop ranging"), 2u);
    EXPECT_EQ(app.backgroundTasksEnded(), 1u);
}

TEST_F(RangingManagerTest, ParametersStartOrStopRangingAsTheStateSays) {
    testsupport::ScopedLogCapture capture;
    build();
    scan(true, false);
    EXPECT_TRUE(rangingUuidRegions());
    EXPECT_EQ(countMessages(*capture, "RangingManager - update parameters"), 1u);
    EXPECT_EQ(capture->matching("RangingManager - update parameters")[0].function, "updateParameters(_:)");
    scan(false, false);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);

    scan(false, true);
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    ASSERT_EQ(openTasks(), 1u);
    scan(true, true); // enabling changes nothing in background
    EXPECT_EQ(openTasks(), 1u);
    scan(true, false); // disabling ends the open period at once
    EXPECT_EQ(openTasks(), 0u);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    // A null parameter object is accepted and leaves foreground scanning allowed.
    manager->updateParameters(nullptr);
    EXPECT_TRUE(manager->canScanInForeground());
}

TEST_F(RangingManagerTest, ResetDisablesScanningInBothStates) {
    build();
    scan(true, true);
    // reset turns off both flags, so later state changes range nothing until new parameters come.
    manager->reset();
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    EXPECT_FALSE(manager->canScanInForeground());
    EXPECT_FALSE(manager->canScanInBackground());
    manager->onAppInBackground();
    manager->onAppInForeground();
    EXPECT_EQ(sim.rangedRegionCount(), 0u);

    scan(true, true);
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    ASSERT_EQ(openTasks(), 1u);
    manager->reset(); // in background: the stop step closes the period
    EXPECT_EQ(openTasks(), 0u);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
}

TEST_F(RangingManagerTest, DestroyingTheManagerEndsItsTask) {
    build();
    scan(true, true);
    manager->onAppInBackground();
    sim.enterRegion(uuidRegionId(kUuidA));
    ASSERT_EQ(openTasks(), 1u);
    // The manager is removed from the dispatcher before the test drops its pointer, so the open
    // task must be ended by the destruction itself, with no stop request.
    dispatcher->removeDelegate(manager);
    manager.reset();
    EXPECT_EQ(openTasks(), 0u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
