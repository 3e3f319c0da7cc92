/*
 * Tests the simulated location service that a World installs as the platform's location and motion
 * services. A Recorder delegate writes each callback as one text line, so a test can compare the
 * exact order of deliveries. The tests drive events from the test side through calls like
 * rangeBeacons, enterRegion and updateLocations, which return false when the service drops the
 * event. The cases check ranging filters, which monitored regions report, the 20-region limit with
 * its deferred failure, regions stored as copies, weakly held delegates, authorization and
 * accuracy changes, and what a relaunch keeps.
 */
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using platform::AuthorizationStatus;
using platform::Beacon;
using platform::BeaconRegion;
using platform::CircularRegion;
using platform::Uuid;

// The dereference takes for granted that both literals parse as UUIDs.
const Uuid kUuidA = *Uuid::parse("AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB");
const Uuid kUuidB = *Uuid::parse("11112222-3333-4444-5555-666677778888");

// Writes every callback as one line, in the order received.
class Recorder : public platform::LocationServiceDelegate {
public:
    std::vector<std::string> events;

    void didRangeBeacons(platform::LocationService&, const std::vector<Beacon>& beacons,
                         const platform::BeaconRegionPtr& region) override {
        // Each range line lists beacons as major.minor after the region's identifier, e.g. "range
        // uuidA: 1.1 2.7".
        std::string line = "range " + region->identifier() + ":";
        for (const auto& b : beacons) line += " " + std::to_string(b.major) + "." + std::to_string(b.minor);
        events.push_back(line);
    }
    void didEnterRegion(platform::LocationService&, const platform::RegionPtr& region) override {
        events.push_back("enter " + region->identifier());
    }
    void didExitRegion(platform::LocationService&, const platform::RegionPtr& region) override {
        events.push_back("exit " + region->identifier());
    }
    void monitoringDidFail(platform::LocationService&, const platform::RegionPtr& region,
                           const platform::LocationError& error) override {
        events.push_back("fail " + region->identifier() +
                         (error.code == platform::LocationErrorCode::regionMonitoringFailure ? " limit" : " other"));
    }
    void didChangeAuthorization(platform::LocationService&, AuthorizationStatus status) override {
        events.push_back(std::string("auth ") + platform::toString(status));
    }
    void didUpdateLocations(platform::LocationService&, const std::vector<platform::Location>& locations) override {
        events.push_back("locations " + std::to_string(locations.size()));
    }
};

class SimLocationServiceTest : public ::testing::Test {
protected:
    platform::sim::World world;
    platform::sim::SimLocationService& location = world.location();
    // The fixture holds the only strong reference to the recorder; the service keeps delegates
    // weakly, as a later test shows.
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    // Every test starts with the recorder registered as a delegate.
    void SetUp() override { location.addDelegate(recorder); }
};

TEST_F(SimLocationServiceTest, TheWorldInstallsItsLocationAndMotionServices) {
    EXPECT_EQ(platform::services()->location.get(), &world.location());
    EXPECT_EQ(platform::services()->motion.get(), &world.motion());
}

// Sent to "uuidA", the beacons {a1, b1, a2} deliver "1.1 2.7", because b1 has the other UUID.
// rangeCycle hands a beacon set to every ranged region and returns how many regions received it: 2
// here. "uuidA" gets 1.1 and 2.7, while "uuidA.2", which also matches on major 2, gets only 2.7.
TEST_F(SimLocationServiceTest, RangingReachesDelegatesOnlyForARangedRegionWithItsMatchingBeacons) {
    const Beacon a1{kUuidA, 1, 1, platform::Proximity::near, -60, 1.0};
    const Beacon a2{kUuidA, 2, 7, platform::Proximity::far, 0, -1.0};
    const Beacon b1{kUuidB, 1, 1, platform::Proximity::near, -70, 2.0};

    EXPECT_FALSE(location.rangeBeacons("uuidA", {a1})); // not ranged yet
    location.startRangingBeacons(BeaconRegion(kUuidA, "uuidA"));
    location.startRangingBeacons(BeaconRegion(kUuidA, 2, "uuidA.2"));
    EXPECT_TRUE(location.rangeBeacons("uuidA", {a1, b1, a2}));
    EXPECT_EQ(location.rangeCycle({a1, a2}), 2u);

    location.stopRangingBeacons(BeaconRegion(kUuidA, "uuidA"));
    EXPECT_FALSE(location.rangeBeacons("uuidA", {a1}));
    location.startMonitoring(BeaconRegion(kUuidA, "monitoredOnly"));
    EXPECT_FALSE(location.rangeBeacons("monitoredOnly", {a1})); // monitoring is not ranging

    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"range uuidA: 1.1 2.7", "range uuidA: 1.1 2.7", "range uuidA.2: 2.7"}));
    EXPECT_EQ(location.rangingStartCount(), 2u);
    EXPECT_EQ(location.rangingStopCount(), 1u);
    // One ranged region is left, "uuidA.2"; a region that is only monitored never counts as
    // ranged.
    EXPECT_EQ(location.rangedRegionCount(), 1u);
}

// With notifyOnEntry off, entering "quiet" is dropped while its exit is still reported.
// stopMonitoring matches by identifier alone. Setting the status to denied is itself reported to
// delegates, and afterwards region events no longer arrive.
TEST_F(SimLocationServiceTest, RegionEventsReachDelegatesOnlyForMonitoredRegionsThatAskForThem) {
    location.startMonitoring(CircularRegion({48.85, 2.35}, 100, "circle"));
    BeaconRegion quiet(kUuidA, "quiet");
    quiet.setNotifyOnEntry(false);
    location.startMonitoring(quiet);

    EXPECT_TRUE(location.enterRegion("circle"));
    EXPECT_FALSE(location.enterRegion("quiet")); // notifyOnEntry off
    EXPECT_TRUE(location.exitRegion("quiet"));
    EXPECT_FALSE(location.enterRegion("unknown"));                // not monitored
    location.stopMonitoring(CircularRegion({0, 0}, 1, "circle")); // stopping goes by identifier
    EXPECT_FALSE(location.exitRegion("circle"));

    location.setAuthorizationStatus(AuthorizationStatus::denied);
    EXPECT_FALSE(location.exitRegion("quiet")); // nothing arrives without the permission

    EXPECT_EQ(recorder->events, (std::vector<std::string>{"enter circle", "exit quiet", "auth denied"}));
    EXPECT_EQ(location.authorizationStatus(), AuthorizationStatus::denied);
}

// Beyond 20 monitored regions, the 21st start is refused. The failure is reported with the
// regionMonitoringFailure code only once queued work runs, never inside startMonitoring.
// monitoringStartCount counts every call, refused ones included, so 21 calls plus the replacement
// of "r3" make 22.
TEST_F(SimLocationServiceTest, ATwentyFirstMonitoredRegionIsRefusedAndReportedLater) {
    for (int i = 0; i < 20; ++i) location.startMonitoring(BeaconRegion(kUuidA, "r" + std::to_string(i)));
    location.startMonitoring(BeaconRegion(kUuidA, "r21"));

    EXPECT_EQ(location.monitoredRegionCount(), 20u);
    EXPECT_FALSE(location.isMonitoring("r21"));
    EXPECT_EQ(location.monitoringRefusalCount(), 1u);
    EXPECT_TRUE(recorder->events.empty()); // never inside the kit's call
    world.runUntilIdle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"fail r21 limit"});

    // Replacing a monitored identifier at the limit is accepted.
    location.startMonitoring(BeaconRegion(kUuidB, "r3"));
    world.runUntilIdle();
    EXPECT_EQ(location.monitoringRefusalCount(), 1u);
    EXPECT_EQ(location.monitoringStartCount(), 22u);
}

// A second start under the same identifier replaces the first. The stored region is a copy, so
// later changes to the caller's object do not reach it; the stored one keeps notifyOnExit on and
// has no minor.
TEST_F(SimLocationServiceTest, RegionsAreKeptByIdentifierAsCopies) {
    BeaconRegion region(kUuidA, "same");
    location.startMonitoring(region);
    region.setNotifyOnExit(false); // changes nothing the service keeps
    location.startMonitoring(BeaconRegion(kUuidB, 5, "same"));

    const auto monitored = location.monitoredRegions();
    ASSERT_EQ(monitored.size(), 1u);
    const auto beaconRegion = std::dynamic_pointer_cast<const BeaconRegion>(monitored[0]);
    ASSERT_TRUE(beaconRegion);
    EXPECT_EQ(beaconRegion->uuid(), kUuidB);
    EXPECT_EQ(beaconRegion->major(), 5);
    EXPECT_TRUE(beaconRegion->notifyOnExit());
    EXPECT_FALSE(beaconRegion->minor());
}

// Adding the same delegate twice keeps it once, so the count of 2 is the recorder plus the
// stopper. A delegate may call the service back from inside a callback. Resetting the fixture's
// pointer frees the recorder, and the count drops to 1 because delegates are held weakly.
TEST_F(SimLocationServiceTest, DelegatesAreHeldWeaklyAndMayCallTheServiceBack) {
    struct StopsOnEntry : platform::LocationServiceDelegate {
        void didEnterRegion(platform::LocationService& service, const platform::RegionPtr& region) override {
            service.stopMonitoring(*region);
        }
    };
    auto stopper = std::make_shared<StopsOnEntry>();
    location.addDelegate(stopper);
    location.addDelegate(stopper); // kept once
    EXPECT_EQ(location.delegateCount(), 2u);

    location.startMonitoring(BeaconRegion(kUuidA, "r"));
    EXPECT_TRUE(location.enterRegion("r"));
    EXPECT_FALSE(location.isMonitoring("r"));

    recorder.reset();
    EXPECT_EQ(location.delegateCount(), 1u);
    location.removeDelegate(stopper);
    EXPECT_EQ(location.delegateCount(), 0u);
}

// Before startUpdatingLocation, updateLocations delivers nothing but still records the fix as the
// latest location.
TEST_F(SimLocationServiceTest, LocationsReachDelegatesOnlyWhileUpdatesRun) {
    platform::Location fix;
    fix.coordinate = {48.85, 2.35};
    fix.horizontalAccuracy = 12;
    EXPECT_FALSE(location.updateLocations({fix}));
    EXPECT_EQ(location.location(), fix); // the platform still knows the latest fix
    location.startUpdatingLocation();
    EXPECT_TRUE(location.updateLocations({fix, fix}));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"locations 2"});
}

// preloadMonitoredRegion seeds a region without counting it as a start. simulateRelaunch keeps
// monitored regions but drops ranging and every delegate. An entry into "earlier" is still
// accepted, yet no one hears it.
TEST_F(SimLocationServiceTest, ARelaunchKeepsMonitoredRegionsOnly) {
    EXPECT_TRUE(location.preloadMonitoredRegion(BeaconRegion(kUuidA, "earlier")));
    EXPECT_EQ(location.monitoringStartCount(), 0u);
    location.startRangingBeacons(BeaconRegion(kUuidA, "ranged"));
    location.simulateRelaunch();
    EXPECT_TRUE(location.isMonitoring("earlier"));
    EXPECT_EQ(location.rangedRegionCount(), 0u);
    EXPECT_EQ(location.delegateCount(), 0u);
    EXPECT_TRUE(location.enterRegion("earlier"));
    EXPECT_TRUE(recorder->events.empty()); // the delegates of the earlier launch are gone
}

} // namespace

namespace {

// Accuracy defaults to full, and location services to enabled. Setting the authorization and then
// the accuracy each tell delegates the current authorization status, which gives two identical
// "auth" lines. Switching location services off tells nobody.
TEST_F(SimLocationServiceTest, TheAccuracyTellsDelegatesAndTheServicesSwitchTellsNobody) {
    using platform::AccuracyAuthorization;
    EXPECT_EQ(location.accuracyAuthorization(), AccuracyAuthorization::fullAccuracy);
    EXPECT_TRUE(location.locationServicesEnabled());

    location.setAuthorizationStatus(AuthorizationStatus::authorizedWhenInUse);
    location.setAccuracyAuthorization(AccuracyAuthorization::reducedAccuracy);
    location.setLocationServicesEnabled(false);
    EXPECT_EQ(location.accuracyAuthorization(), AccuracyAuthorization::reducedAccuracy);
    EXPECT_FALSE(location.locationServicesEnabled());
    EXPECT_EQ(location.authorizationStatus(), AuthorizationStatus::authorizedWhenInUse);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"auth authorizedWhenInUse", "auth authorizedWhenInUse"}));
    EXPECT_STREQ(platform::toString(AccuracyAuthorization::reducedAccuracy), "reducedAccuracy");
}

} // namespace

} // namespace ORVANE_UNITY_ID
