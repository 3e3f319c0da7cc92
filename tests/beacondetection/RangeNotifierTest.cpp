/*
 * Exercises the three range notifiers on the simulated world. The unify consumer gathers ranging
 * callbacks of its UUID regions and sorts them by ascending rssi. Each new callback restarts a 100
 * ms wait, after which one list goes to every plain delegate on the main queue. The foreground
 * notifier forwards only while in foreground and once a detection manager identity is set. The
 * background notifier forwards only when armed, in background and past the security delay; it then
 * calls the stopper once and disarms. Log captures check message text and the file and function
 * tags.
 */
#include "BeaconTestSupport.hpp"

#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierInBackground.hpp"
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierInForeground.hpp"
#include "OrvaneBeaconDetection/rangenotifier/RangeNotifierUnifyConsumer.hpp"
#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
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
using orvane::AnyDetectionManager;
using orvane::AnyPlaceInProximityDelegate;
using orvane::AnyPlaceInProximityInBackgroundDelegate;
using orvane::AnyPlaceInProximityInForegroundDelegate;
using orvane::PlacePtr;
using Strings = std::vector<std::string>;

// The unify consumer on the simulated location service: two UUID regions
// ranged, a per-beacon region ranged by hand, and a foreign region.
class UnifyConsumerTest : public ::testing::Test {
protected:
    // The UUID regions must be ranged before the sim accepts rangeBeacons for them. The consumer
    // must be on the dispatcher to receive those callbacks, and two delegates show the delivery
    // fans out.
    void SetUp() override {
        regionManager->updateParameters(Strings{kUuidA, kUuidB});
        regionManager->startRangingInUuidRegions();
        dispatcher->addDelegate(consumer);
        consumer->registerPlaceInProximity(AnyPlaceInProximityDelegate(first));
        consumer->registerPlaceInProximity(AnyPlaceInProximityDelegate(second));
    }

    platform::sim::World world;
    // Bound to world, which is declared and built earlier, so the reference is valid for the whole
    // test.
    platform::sim::SimLocationService& sim = world.location();
    std::shared_ptr<orvane::LocationManager> locationManager = std::make_shared<orvane::LocationManager>();
    // The dispatcher and region manager share one LocationManager, so ranging started through the
    // region manager reports through the dispatcher.
    std::shared_ptr<orvane::LocationDispatcher> dispatcher = orvane::LocationDispatcher::create(locationManager);
    std::shared_ptr<orvane::BeaconRegionManager> regionManager =
        std::make_shared<orvane::BeaconRegionManager>(locationManager);
    std::shared_ptr<orvane::RangeNotifierUnifyConsumer> consumer =
        orvane::RangeNotifierUnifyConsumer::create(regionManager);
    std::shared_ptr<RecordingPlaceDelegate> first = std::make_shared<RecordingPlaceDelegate>();
    std::shared_ptr<RecordingPlaceDelegate> second = std::make_shared<RecordingPlaceDelegate>();
};

// Callbacks at 0 and 0.02 s. At 0.1199 s it is past 100 ms from the first but 0.0999 s from the
// second, so nothing is sent. At 0.1201 s one list of all four beacons arrives: the timer restarts
// on each callback. Afterwards the gathered count is back to 0, and a further second brings no
// repeat.
TEST_F(UnifyConsumerTest, CallbacksOfOneCycleGiveOneSortedDeliveryAHundredMillisecondsAfterTheLast) {
    testsupport::ScopedLogCapture capture;
    ASSERT_TRUE(sim.rangeBeacons(uuidRegionId(kUuidA), {beacon(kUuidA, 1, 1, -60), beacon(kUuidA, 1, 2, 0)}));
    world.advance(0.02);
    ASSERT_TRUE(sim.rangeBeacons(uuidRegionId(kUuidB), {beacon(kUuidB, 2, 1, -80), beacon(kUuidB, 2, 2, -60)}));

    world.advance(0.0999); // past 100 ms after the first callback, just before 100 ms after the second
    EXPECT_TRUE(first->plain.empty());
    world.advance(0.0002);
    ASSERT_EQ(first->plain.size(), 1u);
    // Ascending rssi, equal values in gathering order, 0 last.
    EXPECT_EQ(first->plain[0].places, (Strings{"2.1:-80", "1.1:-60", "2.2:-60", "1.2:0"}));
    EXPECT_TRUE(first->plain[0].onMainQueue);
    ASSERT_EQ(second->plain.size(), 1u);
    EXPECT_EQ(second->plain[0].places, first->plain[0].places);

    world.advance(1.0);
    EXPECT_EQ(first->plain.size(), 1u);
    EXPECT_EQ(consumer->gatheredBeaconCount(), 0u);

    // One "unify range" log per kit callback, carrying that callback's beacon count. The single
    // debug "unify result" carries the total of 4.
    EXPECT_EQ(countMessages(*capture, "unify range " + uuidRegionId(kUuidA) + " - beacons: 2"), 1u);
    auto result = capture->matching("unify result: ");
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].message(), "unify result: 4");
    EXPECT_EQ(result[0].level, orvane::LogLevel::debug);
    EXPECT_EQ(result[0].file, "beacondetection/OrvaneBeaconDetection/rangenotifier/RangeNotifierUnifyConsumer");
    EXPECT_EQ(result[0].function, "dispatchBeacons()");
    EXPECT_EQ(capture->matching("unify range ")[0].function, "locationManager(_:didRangeBeacons:in:)");
}

// The beacon is not merged across callbacks: both readings stay, with -55 before -50.
TEST_F(UnifyConsumerTest, ABeaconRangedTwiceInABurstIsListedTwice) {
    sim.rangeBeacons(uuidRegionId(kUuidA), {beacon(kUuidA, 1, 1, -50)});
    world.advance(0.05);
    sim.rangeBeacons(uuidRegionId(kUuidA), {beacon(kUuidA, 1, 1, -55)});
    world.advance(0.2);
    ASSERT_EQ(first->plain.size(), 1u);
    EXPECT_EQ(first->plain[0].places, (Strings{"1.1:-55", "1.1:-50"}));
}

// An empty callback still starts the wait, and both delegates get an empty list.
TEST_F(UnifyConsumerTest, AnEmptyCallbackDeliversAnEmptyList) {
    sim.rangeBeacons(uuidRegionId(kUuidA), {});
    world.advance(0.1);
    ASSERT_EQ(first->plain.size(), 1u);
    EXPECT_TRUE(first->plain[0].places.empty());
    ASSERT_EQ(second->plain.size(), 1u);
}

// The per-beacon and "host.region" callbacks come at 0.05 s. Delivery still lands at 0.1 s,
// exactly 100 ms after the UUID callback, and holds only its -60 reading. So other regions neither
// add beacons nor restart the wait.
TEST_F(UnifyConsumerTest, CallbacksOfOtherRegionsNeitherGatherNorRearm) {
    sim.rangeBeacons(uuidRegionId(kUuidA), {beacon(kUuidA, 1, 1, -60)});
    world.advance(0.05);
    const auto perBeacon = platform::BeaconRegion(*platform::Uuid::parse(kUuidA), 1, 1, beaconRegionId(kUuidA, 1, 1));
    const auto foreign = platform::BeaconRegion(*platform::Uuid::parse(kUuidA), "host.region");
    locationManager->startRangingBeacons(perBeacon);
    locationManager->startRangingBeacons(foreign);
    ASSERT_TRUE(sim.rangeBeacons(perBeacon.identifier(), {beacon(kUuidA, 1, 1, -40)}));
    ASSERT_TRUE(sim.rangeBeacons("host.region", {beacon(kUuidA, 1, 1, -30)}));

    world.advance(0.05); // 100 ms after the only kit callback
    ASSERT_EQ(first->plain.size(), 1u);
    EXPECT_EQ(first->plain[0].places, Strings{"1.1:-60"});

    world.advance(1.0);
    EXPECT_EQ(first->plain.size(), 1u);
}

// The delivery was scheduled before the consumer was dropped; none arrives, so the pending wait
// does not outlive the consumer.
TEST_F(UnifyConsumerTest, DestroyingTheConsumerCancelsAWaitingDelivery) {
    sim.rangeBeacons(uuidRegionId(kUuidA), {beacon(kUuidA, 1, 1, -60)});
    dispatcher->removeDelegate(consumer);
    consumer.reset();
    world.advance(1.0);
    EXPECT_TRUE(first->plain.empty());
}

class ForegroundNotifierTest : public ::testing::Test {
protected:
    platform::sim::World world;
    std::shared_ptr<orvane::RangeNotifierInForeground> notifier = std::make_shared<orvane::RangeNotifierInForeground>();
    std::shared_ptr<RecordingPlaceDelegate> a = std::make_shared<RecordingPlaceDelegate>();
    std::shared_ptr<RecordingPlaceDelegate> b = std::make_shared<RecordingPlaceDelegate>();
    std::shared_ptr<NullDetectionManager> facade = std::make_shared<NullDetectionManager>();
    std::vector<PlacePtr> places{placeBeacon(kUuidA, 1, 1, -60)};
};

// In foreground with no identity, the list is dropped. With an identity but in background, it is
// dropped. With both, each registered delegate gets it once. The weakly held identity compares
// equal to a strong wrapper of facade.
TEST_F(ForegroundNotifierTest, ForwardsOnlyInForegroundAndWithAnIdentity) {
    notifier->registerPlaceInProximityInForeground(AnyPlaceInProximityInForegroundDelegate(a));
    notifier->registerPlaceInProximityInForeground(AnyPlaceInProximityInForegroundDelegate(b));

    notifier->onAppInForeground();
    notifier->placesInProximity(places); // no identity yet
    EXPECT_TRUE(a->foreground.empty());

    notifier->setDetectionManager(AnyDetectionManager(facade, AnyDetectionManager::Hold::weak));
    notifier->onAppInBackground();
    notifier->placesInProximity(places);
    EXPECT_TRUE(a->foreground.empty());

    notifier->onAppInForeground();
    notifier->placesInProximity(places);
    ASSERT_EQ(a->foreground.size(), 1u);
    ASSERT_EQ(b->foreground.size(), 1u);
    EXPECT_EQ(a->foreground[0].places, Strings{"1.1:-60"});
    EXPECT_TRUE(*a->foreground[0].detectionManager == AnyDetectionManager(facade));
}

// A new notifier starts out of foreground, so an identity alone is not enough to forward.
TEST_F(ForegroundNotifierTest, DropsEveryListBeforeTheFirstForegroundRelay) {
    notifier->registerPlaceInProximityInForeground(AnyPlaceInProximityInForegroundDelegate(a));
    notifier->setDetectionManager(AnyDetectionManager(facade));
    notifier->placesInProximity(places);
    EXPECT_FALSE(notifier->isInForeground());
    EXPECT_TRUE(a->foreground.empty());
}

class CountingStopper : public orvane::BackgroundRangingStopper {
public:
    int stops = 0;
    // Counts calls so tests can check the notifier stops ranging exactly once per dispatch.
    void stopRangingInBackground() override { ++stops; }
};

class BackgroundNotifierTest : public ::testing::Test {
protected:
    platform::sim::World world;
    // Leaves the notifier in background with a listener, a stopper and a weak identity, but not
    // yet armed.
    void SetUp() override {
        notifier->registerPlaceInProximityInBackground(AnyPlaceInProximityInBackgroundDelegate(listener));
        notifier->setBackgroundRangingStopper(stopper);
        notifier->setDetectionManager(AnyDetectionManager(facade, AnyDetectionManager::Hold::weak));
        notifier->onAppInBackground();
    }

    // The notifier reads time from this object, so tests set the clock directly.
    std::shared_ptr<ManualTime> time = std::make_shared<ManualTime>();
    std::shared_ptr<orvane::RangeNotifierInBackground> notifier =
        std::make_shared<orvane::RangeNotifierInBackground>(time);
    std::shared_ptr<RecordingPlaceDelegate> listener = std::make_shared<RecordingPlaceDelegate>();
    std::shared_ptr<CountingStopper> stopper = std::make_shared<CountingStopper>();
    std::shared_ptr<NullDetectionManager> facade = std::make_shared<NullDetectionManager>();
    std::vector<PlacePtr> places{placeBeacon(kUuidA, 1, 1, -60), placeBeacon(kUuidA, 1, 2, -50)};
};

// Delay 3.0 and arming at 100.0 give a limit of 103.0. At 102.5 it logs 0.5 left and drops the
// list. At exactly 103.0 it logs 0.0 and still drops, so dispatch needs time strictly past the
// limit. At 103.001 it dispatches once, stops and disarms; at 104.0 it drops again because it is
// no longer armed.
TEST_F(BackgroundNotifierTest, DropsListsUntilTheSecurityDelayHasPassedThenDispatchesOnceAndStops) {
    testsupport::ScopedLogCapture capture;
    notifier->updateParameters(std::make_shared<orvane::BackgroundConsumerParameters>(3.0, 9.0));
    EXPECT_EQ(notifier->securityDelayBeforeDispatching(), 3.0);
    time->time = 100.0;
    notifier->beforeStartingBackgroundRanging();
    EXPECT_TRUE(notifier->isRanging());
    EXPECT_EQ(notifier->timeToWaitBeforeDispatching(), 103.0);

    time->time = 102.5;
    notifier->placesInProximity(places);
    time->time = 103.0; // at the limit: still dropped
    notifier->placesInProximity(places);
    EXPECT_TRUE(listener->background.empty());
    EXPECT_EQ(stopper->stops, 0);
    auto waits = capture->matching(" to wait before dispatching places");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].message(), "0.5 to wait before dispatching places");
    EXPECT_EQ(waits[0].file, "beacondetection/OrvaneBeaconDetection/rangenotifier/RangeNotifierInBackground");
    EXPECT_EQ(waits[0].function, "placesInProximity(places:)");
    EXPECT_EQ(waits[1].message(), "0.0 to wait before dispatching places");

    time->time = 103.001; // just after
    notifier->placesInProximity(places);
    ASSERT_EQ(listener->background.size(), 1u);
    EXPECT_EQ(listener->background[0].places, (Strings{"1.1:-60", "1.2:-50"}));
    EXPECT_TRUE(*listener->background[0].detectionManager == AnyDetectionManager(facade));
    EXPECT_EQ(stopper->stops, 1);
    EXPECT_FALSE(notifier->isRanging());
    EXPECT_EQ(countMessages(*capture, "2 place(s) dispatch to 1 background listener"), 1u);
    EXPECT_EQ(countMessages(*capture, "Before start ranging in background"), 1u);

    time->time = 104.0; // before the next arming
    notifier->placesInProximity(places);
    EXPECT_EQ(listener->background.size(), 1u);
    EXPECT_EQ(stopper->stops, 1);
}

// With no parameters there is no delay, so the first list after arming goes out at once and stops
// ranging.
TEST_F(BackgroundNotifierTest, WithoutParametersTheFirstListAfterArmingIsDispatched) {
    time->time = 50.0;
    notifier->beforeStartingBackgroundRanging();
    time->time = 50.1;
    notifier->placesInProximity(places);
    EXPECT_EQ(listener->background.size(), 1u);
    EXPECT_EQ(stopper->stops, 1);
}

// A list before arming is dropped. Arming in foreground also drops lists but stays armed, so the
// first list after returning to background is sent.
TEST_F(BackgroundNotifierTest, DropsListsWhileNotArmedOrNotInBackground) {
    time->time = 10.0;
    notifier->placesInProximity(places); // not armed
    notifier->onAppInForeground();
    notifier->beforeStartingBackgroundRanging();
    time->time = 11.0;
    notifier->placesInProximity(places); // armed, not in background
    EXPECT_TRUE(listener->background.empty());
    EXPECT_TRUE(notifier->isRanging());

    notifier->onAppInBackground();
    notifier->placesInProximity(places);
    EXPECT_EQ(listener->background.size(), 1u);
    EXPECT_EQ(stopper->stops, 1);
}

// Without an identity no delegate hears the list, but the stopper is still called and the notifier
// disarms.
TEST_F(BackgroundNotifierTest, WithoutAnIdentityNoDelegateIsCalledButThePeriodStillStops) {
    auto bare = std::make_shared<orvane::RangeNotifierInBackground>(time);
    bare->registerPlaceInProximityInBackground(AnyPlaceInProximityInBackgroundDelegate(listener));
    bare->setBackgroundRangingStopper(stopper);
    bare->onAppInBackground();
    bare->beforeStartingBackgroundRanging();
    time->time = 1.0;
    bare->placesInProximity(places);
    EXPECT_TRUE(listener->background.empty());
    EXPECT_EQ(stopper->stops, 1);
    EXPECT_FALSE(bare->isRanging());

    // Without a stopper a stop only disarms.
    auto lone = std::make_shared<orvane::RangeNotifierInBackground>(time);
    lone->beforeStartingBackgroundRanging();
    lone->stopRanging();
    EXPECT_FALSE(lone->isRanging());
}

} // namespace

} // namespace ORVANE_UNITY_ID
