/*
 * Drives BeaconDetectionManager, the facade built from a LocationManager, a LocationDispatcher and
 * a background chooser, against a simulated world with location, application and Bluetooth
 * services. Each test builds the facade through the fixture, which registers one recording
 * delegate for both merged foreground and background reports and another for plain reports. The
 * tests then push settings as std::any and step simulated time. They check how settings reach the
 * region manager, chooser and notifiers, and the order in which app-state changes are relayed
 * through appStateList. They also cover the background-task lifecycle of one region entry, reset,
 * health-check wiring, and that components hold the facade only weakly.
 */
#include "BeaconTestSupport.hpp"

#include "OrvaneBeaconDetection/AnyBeaconsToMonitorInBackground.hpp"
#include "OrvaneBeaconDetection/BeaconDetectionManager.hpp"
#include "OrvaneBeaconDetection/BeaconsToMonitorInBackgroundDefault.hpp"
#include "OrvaneCommon/LocationDispatcher.hpp"
#include "OrvaneCommon/LocationHealthCheckManager.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "OrvaneCommon/ProximityHealthCheckManager.hpp"
#include "platform/sim/World.hpp"
#include "support/RecordingHealthCheckManager.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace beacontest;
using orvane::AnyBeaconsToMonitorInBackground;
using orvane::AnyDetectionManager;
using orvane::AnyPlaceInProximityDelegate;
using orvane::AnyPlaceInProximityInBackgroundDelegate;
using orvane::AnyPlaceInProximityInForegroundDelegate;
using orvane::BeaconDetectionManager;
using orvane::BeaconDetectionParameters;
using orvane::RangeNotifierInBackground;
using orvane::RangeNotifierInForeground;
using Strings = std::vector<std::string>;

// A chooser that records what reaches it and lets a test look around when the
// application goes to background.
class RecordingChooser : public orvane::BeaconsToMonitorInBackground {
public:
    // Every override below appends its name here, so a test can check call order; updateParameters
    // also records the list size it was given.
    std::vector<std::string> calls;
    std::optional<AnyDetectionManager> detectionManager;
    std::shared_ptr<orvane::BeaconRegionManager> regionManager;
    // Runs at the end of onAppInBackground, after the call is recorded, so a test can inspect what
    // the facade had already done before it reached the chooser.
    std::function<void()> whenInBackground;

    void registerDetectionManager(const AnyDetectionManager& manager) override {
        calls.push_back("registerDetectionManager");
        detectionManager = manager;
    }
    void registerBeaconRegionManager(std::shared_ptr<orvane::BeaconRegionManager> manager) override {
        calls.push_back("registerBeaconRegionManager");
        regionManager = std::move(manager);
    }
    void monitorBeacons() override { calls.push_back("monitorBeacons"); }
    void updateParameters(std::shared_ptr<orvane::BeaconsToMonitorParameters> parameters) override {
        calls.push_back("updateParameters " + std::to_string(parameters->listSize()));
    }
    void placesInProximityInBackground(const AnyDetectionManager&, const std::vector<orvane::PlacePtr>&) override {
        calls.push_back("backgroundPlaces");
    }
    void placesInProximityInForeground(const AnyDetectionManager&, const std::vector<orvane::PlacePtr>&) override {
        calls.push_back("foregroundPlaces");
    }
    void proximityContentsInBackground(const std::vector<orvane::PlaceContentPtr>&) override {}
    void proximityContentsInForeground(const std::vector<orvane::PlaceContentPtr>&) override {}
    void onAppInForeground() override { calls.push_back("onAppInForeground"); }
    void onAppInBackground() override {
        calls.push_back("onAppInBackground");
        if (whenInBackground) whenInBackground();
    }
};

class BeaconDetectionManagerTest : public ::testing::Test {
protected:
    // With no argument, the fixture's default chooser is wrapped, and the last create argument is
    // passed as nullptr. The merger hears both foreground and background merged reports, while
    // plain hears every ranged list.
    void build(std::shared_ptr<orvane::BeaconsToMonitorInBackground> chosen = nullptr) {
        if (!chosen) chosen = chooser;
        facade = BeaconDetectionManager::create(locationManager, dispatcher, AnyBeaconsToMonitorInBackground(chosen),
                                                nullptr);
        facade->registerPlaceInProximityInForeground(AnyPlaceInProximityInForegroundDelegate(merger));
        facade->registerPlaceInProximityInBackground(AnyPlaceInProximityInBackgroundDelegate(merger));
        facade->registerPlaceInProximity(AnyPlaceInProximityDelegate(plain));
    }
    void configure(const Strings& uuids) {
        // The settings travel as std::any holding a shared_ptr to mutable parameters, one of the
        // forms the facade applies.
        facade->updateParameters(std::any(std::make_shared<BeaconDetectionParameters>(uuids)));
    }
    std::shared_ptr<RangeNotifierInBackground> backgroundNotifier() const {
        // Index 2 of appStateList is expected to be the background notifier; at() throws if the
        // list is shorter, and the cast gives null if another type sits there.
        return std::dynamic_pointer_cast<RangeNotifierInBackground>(facade->appStateList().at(2));
    }
    std::shared_ptr<RangeNotifierInForeground> foregroundNotifier() const {
        return std::dynamic_pointer_cast<RangeNotifierInForeground>(facade->appStateList().at(3));
    }
    // Counts the background tasks opened under this name that are still open in the simulated
    // application.
    std::size_t openTasks() const { return app.openBackgroundTaskCount("orvane.BeaconDetection.bgTask"); }

    // Members are initialised in declaration order: world first, so that sim and app can refer
    // into it, then the location manager and a dispatcher created from it. facade stays null until
    // build runs.
    platform::sim::World world;
    platform::sim::SimLocationService& sim = world.location();
    platform::sim::SimApplication& app = world.application();
    std::shared_ptr<orvane::LocationManager> locationManager = std::make_shared<orvane::LocationManager>();
    std::shared_ptr<orvane::LocationDispatcher> dispatcher = orvane::LocationDispatcher::create(locationManager);
    std::shared_ptr<orvane::BeaconsToMonitorInBackgroundDefault> chooser =
        std::make_shared<orvane::BeaconsToMonitorInBackgroundDefault>();
    std::shared_ptr<RecordingPlaceDelegate> merger = std::make_shared<RecordingPlaceDelegate>();
    std::shared_ptr<RecordingPlaceDelegate> plain = std::make_shared<RecordingPlaceDelegate>();
    std::shared_ptr<BeaconDetectionManager> facade;
};

TEST_F(BeaconDetectionManagerTest, AFreshFacadeRangesAndForwardsNothingUntilItsParameters) {
    // A kit UUID region is already monitored before the facade exists. Without parameters,
    // entering it starts no background task, no ranging and no new monitoring, and no list reaches
    // the plain delegate.
    ASSERT_TRUE(sim.preloadMonitoredRegion(
        platform::BeaconRegion(*platform::Uuid::parse(kUuidA), uuidRegionId(kUuidA)))); // left by an earlier run
    build();
    facade->onAppInBackground();
    ASSERT_TRUE(sim.enterRegion(uuidRegionId(kUuidA)));
    EXPECT_EQ(app.backgroundTasksBegun(), 0u);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    EXPECT_EQ(sim.monitoringStartCount(), 0u);
    world.advance(1.0);
    EXPECT_TRUE(plain->plain.empty());

    configure({kUuidA}); // the adopted region is not started again
    EXPECT_EQ(sim.monitoringStartCount(), 0u);
    // Once the parameters name the same UUID, entering the adopted region opens one background
    // task and starts ranging in it.
    sim.enterRegion(uuidRegionId(kUuidA));
    EXPECT_EQ(openTasks(), 1u);
    EXPECT_TRUE(sim.isRanging(uuidRegionId(kUuidA)));
}

TEST_F(BeaconDetectionManagerTest, ParametersOfAnotherTypeChangeNothingAndTheFirstIsNamedOnce) {
    build();
    testsupport::ScopedLogCapture logs;
    // Five values are tried: an int, an empty any, a null pointer of the expected type, a pointer
    // to another parameters type and a plain value. None is applied, so the chooser and background
    // notifier keep their starting list size 2 and delay 0.
    facade->updateParameters(std::any(42));
    facade->updateParameters(std::any());
    facade->updateParameters(std::any(std::shared_ptr<BeaconDetectionParameters>()));
    facade->updateParameters(std::any(std::make_shared<orvane::BeaconsToMonitorParameters>(5)));
    facade->updateParameters(std::any(BeaconDetectionParameters(Strings{kUuidA}))); // not a shared pointer
    EXPECT_EQ(sim.monitoringStartCount(), 0u);
    EXPECT_EQ(sim.rangingStartCount(), 0u);
    EXPECT_EQ(chooser->listSize(), 2);
    EXPECT_EQ(backgroundNotifier()->securityDelayBeforeDispatching(), 0.0);
    // Only one warning is logged over the five calls, and it names the type of the first value,
    // int, next to the expected pointer type.
    const auto warnings = logs->matching("settings ignored");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, orvane::LogLevel::warning);
    EXPECT_EQ(warnings[0].message(), "beaconDetection - settings ignored: expected a "
                                     "std::shared_ptr<orvane::BeaconDetectionParameters>, got int");
    EXPECT_EQ(warnings[0].file, "beacondetection/OrvaneBeaconDetection/BeaconDetectionManager");
}

TEST_F(BeaconDetectionManagerTest, ConstParametersAreTakenLikeMutableOnes) {
    build();
    testsupport::ScopedLogCapture logs;
    std::shared_ptr<const BeaconDetectionParameters> settings =
        std::make_shared<const BeaconDetectionParameters>(Strings{kUuidA}, 4.5, nullptr);
    // A pointer to const parameters is applied in full: the UUID region starts monitoring and the
    // 4.5 s delay reaches the background notifier, with no warning.
    facade->updateParameters(std::any(settings));
    EXPECT_EQ(sim.monitoringStartCount(), 1u);
    EXPECT_EQ(backgroundNotifier()->securityDelayBeforeDispatching(), 4.5);
    EXPECT_FALSE(logs->contains("settings ignored"));
}

TEST_F(BeaconDetectionManagerTest, ParametersReachEveryComponent) {
    testsupport::ScopedLogCapture capture;
    build();
    // One valid UUID and one invalid entry; the invalid entry is logged and skipped while the
    // valid one is monitored.
    configure({kUuidA, "bad"});
    // The UUID regions are in place before the ranging flags apply.
    Strings order;
    for (const auto& entry : capture->entries()) {
        if (entry.message() == "Impossible to create UUID region: bad" ||
            entry.message() == "RangingManager - update parameters") {
            order.push_back(entry.message());
        }
    }
    EXPECT_EQ(order, (Strings{"Impossible to create UUID region: bad", "RangingManager - update parameters"}));
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_TRUE(sim.isRanging(uuidRegionId(kUuidA))); // in foreground, with foreground scanning
    // The one-argument settings constructor gives list size 3 and a 3 s security delay, replacing
    // the chooser's starting 2 and the notifier's 0.
    EXPECT_EQ(chooser->listSize(), 3);
    EXPECT_EQ(backgroundNotifier()->securityDelayBeforeDispatching(), 3.0);
}

TEST_F(BeaconDetectionManagerTest, WiringGivesTheChooserTheRegionManagerAndTheFacadesIdentity) {
    auto recording = std::make_shared<RecordingChooser>();
    build(recording);
    // The chooser is handed the region manager before the facade's identity. The identity compares
    // equal to the facade but is held weakly.
    EXPECT_EQ(recording->calls, (Strings{"registerBeaconRegionManager", "registerDetectionManager"}));
    ASSERT_TRUE(recording->detectionManager && recording->regionManager);
    EXPECT_TRUE(*recording->detectionManager == AnyDetectionManager(facade));
    EXPECT_TRUE(recording->detectionManager->isWeak());
    EXPECT_TRUE(*foregroundNotifier()->detectionManager() == AnyDetectionManager(facade));
    EXPECT_TRUE(*backgroundNotifier()->detectionManager() == AnyDetectionManager(facade));
    EXPECT_EQ(dispatcher->delegateCount(), 3u);

    // The chooser hears the foreground reports, before the host's delegate.
    configure({kUuidA});
    facade->onAppInForeground();
    std::vector<std::string> order;
    // The merger copies the chooser's call log at the moment it is notified, so the last entry
    // shows whether the chooser had already been told.
    merger->onCall = [&] { order = recording->calls; };
    sim.rangeBeacons(uuidRegionId(kUuidA), {beacon(kUuidA, 1, 1)});
    world.advance(0.1);
    ASSERT_EQ(merger->foreground.size(), 1u);
    EXPECT_EQ(order.back(), "foregroundPlaces");
    EXPECT_TRUE(*merger->foreground[0].detectionManager == AnyDetectionManager(facade));
    EXPECT_TRUE(merger->foreground[0].onMainQueue);
}

TEST_F(BeaconDetectionManagerTest, AppStateRelaysFollowTheListOrder) {
    testsupport::ScopedLogCapture capture;
    auto recording = std::make_shared<RecordingChooser>();
    build(recording);
    configure({kUuidA});
    // The list holds five entries in a fixed order: ranging manager, location health check,
    // background notifier, foreground notifier, then the chooser wrapper. The wrapper compares
    // equal to a fresh wrapper of the same chooser.
    ASSERT_EQ(facade->appStateList().size(), 5u);
    EXPECT_TRUE(std::dynamic_pointer_cast<orvane::RangingManagerBgFg>(facade->appStateList()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<orvane::LocationHealthCheckManager>(facade->appStateList()[1]));
    EXPECT_TRUE(backgroundNotifier());
    EXPECT_TRUE(foregroundNotifier());
    auto wrapper = std::dynamic_pointer_cast<AnyBeaconsToMonitorInBackground>(facade->appStateList()[4]);
    ASSERT_TRUE(wrapper);
    EXPECT_TRUE(*wrapper == AnyBeaconsToMonitorInBackground(recording));

    facade->onAppInForeground();
    ASSERT_TRUE(sim.isRanging(uuidRegionId(kUuidA)));
    bool rangingStopped = false, backgroundSet = false, foregroundCleared = false;
    // Runs when the relay reaches the chooser, the last entry, so it sees whether every earlier
    // entry had already handled the switch to background.
    recording->whenInBackground = [&] {
        rangingStopped = sim.rangedRegionCount() == 0;
        backgroundSet = backgroundNotifier()->isInBackground();
        foregroundCleared = !foregroundNotifier()->isInForeground();
    };
    facade->onAppInBackground();
    EXPECT_TRUE(rangingStopped);
    EXPECT_TRUE(backgroundSet);
    EXPECT_TRUE(foregroundCleared);
    EXPECT_EQ(recording->calls.back(), "onAppInBackground");

    // Only the facade's own two relay lines match; each records its function name with an empty
    // argument list and the facade's source path.
    auto lines = capture->matching("beaconDetection - onApp");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message(), "beaconDetection - onAppInForeground");
    EXPECT_EQ(lines[0].function, "onAppInForeground()");
    EXPECT_EQ(lines[1].message(), "beaconDetection - onAppInBackground");
    EXPECT_EQ(lines[1].function, "onAppInBackground()");
    EXPECT_EQ(lines[1].file, "beacondetection/OrvaneBeaconDetection/BeaconDetectionManager");
}

// From region entry to ended task: the lists of the security delay are
// dropped, the first later one is reported once, and ranging stops once.
TEST_F(BeaconDetectionManagerTest, AWholeBackgroundPeriodGivesOneReportAndOneStop) {
    testsupport::ScopedLogCapture capture;
    build();
    configure({kUuidA, kUuidB});
    facade->onAppInForeground();
    facade->onAppInBackground();
    ASSERT_EQ(sim.rangedRegionCount(), 0u);

    // Entering one UUID region while in background opens one background task and ranges both
    // configured UUID regions.
    ASSERT_TRUE(sim.enterRegion(uuidRegionId(kUuidA)));
    EXPECT_EQ(openTasks(), 1u);
    EXPECT_EQ(sim.rangedRegionCount(), 2u);
    const auto stopsBefore = sim.rangingStopCount();

    world.advance(1.0);
    // At t=1.0 s a cycle ranges one beacon in each UUID region, so two regions report. The merger
    // hears nothing yet because 1.2 s is inside the 3 s security delay, and one log line reports
    // the wait.
    EXPECT_EQ(sim.rangeCycle({beacon(kUuidA, 1, 1, -60), beacon(kUuidB, 2, 1, -75)}), 2u);
    world.advance(0.2);
    EXPECT_TRUE(merger->background.empty()); // within the 3 s security delay
    EXPECT_EQ(capture->matching(" to wait before dispatching places").size(), 1u);
    EXPECT_EQ(plain->plain.size(), 1u); // plain delegates hear every list

    // At about 3.7 s the same two beacons are past the delay. The merger gets one report, the
    // background task ends and ranging stops in each region once, so a later cycle reaches no
    // region.
    world.advance(2.5);
    EXPECT_EQ(sim.rangeCycle({beacon(kUuidA, 1, 1, -60), beacon(kUuidB, 2, 1, -75)}), 2u);
    world.advance(0.2);
    ASSERT_EQ(merger->background.size(), 1u);
    // Each entry reads major.minor:rssi of a ranged beacon, and the list is expected with the
    // kUuidB beacon first.
    EXPECT_EQ(merger->background[0].places, (Strings{"2.1:-75", "1.1:-60"}));
    EXPECT_TRUE(*merger->background[0].detectionManager == AnyDetectionManager(facade));
    EXPECT_TRUE(merger->background[0].onMainQueue);
    EXPECT_TRUE(merger->foreground.empty());
    EXPECT_EQ(openTasks(), 0u);
    EXPECT_EQ(app.backgroundTasksEnded(), 1u);
    EXPECT_EQ(sim.rangingStopCount() - stopsBefore, 2u); // each UUID region once
    EXPECT_EQ(sim.rangeCycle({beacon(kUuidA, 1, 1)}), 0u);
    EXPECT_EQ(chooser->lastPlaces().size(), 2u);

    // The chooser monitors the reported beacon whose place has a content;
    // leaving it opens the next period, which again reports once.
    chooser->proximityContentsInBackground({content(placeBeacon(kUuidB, 2, 1)->getId())});
    ASSERT_TRUE(sim.isMonitoring(beaconRegionId(kUuidB, 2, 1)));
    // Leaving the per-beacon region stops its monitoring and opens a second background task.
    ASSERT_TRUE(sim.exitRegion(beaconRegionId(kUuidB, 2, 1)));
    EXPECT_FALSE(sim.isMonitoring(beaconRegionId(kUuidB, 2, 1)));
    EXPECT_EQ(openTasks(), 1u);
    // 3.5 s exceeds the 3 s security delay, so the first cycle after it is reported and closes the
    // second task. No task end is issued without a matching begin.
    world.advance(3.5);
    sim.rangeCycle({beacon(kUuidA, 1, 1, -50)});
    world.advance(0.2);
    EXPECT_EQ(merger->background.size(), 2u);
    EXPECT_EQ(openTasks(), 0u);
    EXPECT_EQ(app.backgroundTasksBegun(), 2u);
    EXPECT_EQ(app.strayBackgroundTaskEnds(), 0u);
}

TEST_F(BeaconDetectionManagerTest, ResetStopsEverythingAndNewParametersStartItAgain) {
    build();
    configure({kUuidA});
    facade->onAppInForeground();
    // One foreground place plus monitorBeacons adds a per-beacon region beside the UUID region,
    // giving two monitored, while the UUID region is ranged in foreground.
    chooser->placesInProximityInForeground(AnyDetectionManager(facade), {placeBeacon(kUuidA, 1, 1)});
    chooser->monitorBeacons();
    ASSERT_EQ(sim.monitoredRegionCount(), 2u);
    ASSERT_EQ(sim.rangedRegionCount(), 1u);

    facade->reset();
    EXPECT_EQ(sim.monitoredRegionCount(), 0u);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);

    configure({kUuidA});
    // The chooser still holds its last places after reset, so once new parameters are in,
    // monitorBeacons alone restores the per-beacon region.
    chooser->monitorBeacons();
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_TRUE(sim.isRanging(uuidRegionId(kUuidA)));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
}

TEST_F(BeaconDetectionManagerTest, HealthChecksAreWired) {
    build();
    auto health = std::make_shared<testsupport::RecordingHealthCheckManager>();
    facade->setProximityHealthCheckManager(health);
    // With location access denied, going to foreground adds health codes 52 then 51. Powering off
    // the Bluetooth radio then adds 41 without any further app-state call.
    sim.setAuthorizationStatus(platform::AuthorizationStatus::denied);
    facade->onAppInForeground();
    EXPECT_EQ(health->addedCodes(), (std::vector<std::int16_t>{52, 51}));
    world.bluetooth().setState(platform::BluetoothCentral::statePoweredOff); // the radio feeds its check
    EXPECT_EQ(health->addedCodes(), (std::vector<std::int16_t>{52, 51, 41}));
}

TEST_F(BeaconDetectionManagerTest, TheFacadeIsNotKeptAliveByItsComponents) {
    build();
    configure({kUuidA});
    facade->onAppInForeground();
    // Dropping the test's only strong reference destroys the facade, which shows that no component
    // or delegate keeps it alive.
    std::weak_ptr<BeaconDetectionManager> weak = facade;
    facade.reset();
    EXPECT_TRUE(weak.expired());
    // The dispatcher still relays to the components: nothing breaks.
    sim.rangeBeacons(uuidRegionId(kUuidA), {beacon(kUuidA, 1, 1)});
    world.advance(0.2);
    EXPECT_EQ(plain->plain.size(), 1u);
}

} // namespace

} // namespace ORVANE_UNITY_ID
