/*
 * Tests BeaconRegionManager against the simulated location service. It covers how the manager
 * names UUID and per-beacon regions, and how a new UUID list or set of chosen beacons starts and
 * stops only the regions that changed. It also covers how entries that are not UUIDs are logged,
 * how kit regions the platform still monitors are adopted, when ranging starts and stops, and how
 * reset clears every kit region. Each test makes a manager over a fresh LocationManager. The
 * helpers build platform regions with the manager's own identifiers so they can be preloaded.
 */
#include "BeaconTestSupport.hpp"

#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneCommon/GlobalLogger.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "platform/CircularRegion.hpp"
#include "platform/sim/World.hpp"
#include "support/ScopedLogCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace beacontest;
using orvane::BeaconRegionManager;
using orvane::LocationManager;

class BeaconRegionManagerTest : public ::testing::Test {
protected:
    platform::sim::World world;
    platform::sim::SimLocationService& sim = world.location();
    std::shared_ptr<LocationManager> locationManager = std::make_shared<LocationManager>();

    std::shared_ptr<BeaconRegionManager> make() { return std::make_shared<BeaconRegionManager>(locationManager); }

    // Builds a whole-UUID region with the identifier the manager would give it, for preloading.
    static platform::BeaconRegion uuidRegion(const std::string& uuid) {
        return platform::BeaconRegion(*platform::Uuid::parse(uuid), uuidRegionId(uuid));
    }
    static platform::BeaconRegion perBeaconRegion(const std::string& uuid, std::uint16_t major, std::uint16_t minor) {
        return platform::BeaconRegion(*platform::Uuid::parse(uuid), major, minor, beaconRegionId(uuid, major, minor));
    }
};

TEST_F(BeaconRegionManagerTest, RegionIdentifiersKeepTheConfiguredTextAndUseTheCanonicalBeaconForm) {
    auto manager = make();
    EXPECT_EQ(manager->uuidName(), "com.tandrel.orvane.beacon.region.uuid.");
    EXPECT_EQ(manager->beaconName(), "com.tandrel.orvane.beacon.region.beacon");

    // A lower-case UUID keeps its text in the identifier, while the parsed UUID prints in the
    // canonical upper-case form equal to kUuidA.
    auto lower = manager->createUuidRegion("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->identifier(), "com.tandrel.orvane.beacon.region.uuid.aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb");
    EXPECT_EQ(lower->uuid().uuidString(), kUuidA);
    EXPECT_FALSE(lower->major().has_value());
    EXPECT_TRUE(lower->notifyOnEntry() && lower->notifyOnExit() && lower->notifyEntryStateOnDisplay());

    auto beacon = placeBeacon("aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb", 1, 20);
    // The per-beacon identifier is beaconName, a dot, the upper-case UUID, then major and minor.
    // Lower-case input with major 1 and minor 20 gives
    // ...AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.1.20.
    EXPECT_EQ(manager->formatBeaconRegionUniqueId(*beacon),
              "com.tandrel.orvane.beacon.region.beacon.AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.1.20");
    // Major 65535 and minor 0 are the two ends of the 16-bit range and appear unchanged in the
    // identifier.
    auto region = manager->createBeaconRegion(*placeBeacon(kUuidA, 65535, 0));
    EXPECT_EQ(region->identifier(), kBeaconPrefix + "." + kUuidA + ".65535.0");
    EXPECT_EQ(region->major(), 65535);
    EXPECT_EQ(region->minor(), 0);
    EXPECT_TRUE(region->notifyOnEntry() && region->notifyOnExit() && region->notifyEntryStateOnDisplay());

    // Each region is recognised as exactly one of the two kinds.
    EXPECT_TRUE(manager->isUuidRegion(*lower));
    EXPECT_FALSE(manager->isBeaconRegion(*lower));
    EXPECT_TRUE(manager->isBeaconRegion(*region));
    EXPECT_FALSE(manager->isUuidRegion(*region));
}

TEST_F(BeaconRegionManagerTest, SettingsChangeMonitorsOnlyTheDifference) {
    auto manager = make();
    manager->updateParameters(std::vector<std::string>{kUuidA, kUuidB});
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidB)));
    EXPECT_FALSE(sim.isRanging(uuidRegionId(kUuidA)));
    manager->startRangingInUuidRegions();
    ASSERT_TRUE(sim.isRanging(uuidRegionId(kUuidB)));

    const auto startsBefore = sim.monitoringStartCount();
    const auto stopsBefore = sim.monitoringStopCount();
    // Passing the list through a shared pointer has the same effect as passing it by value.
    manager->updateParameters(std::make_shared<std::vector<std::string>>(std::vector<std::string>{kUuidA, kUuidC}));

    EXPECT_EQ(sim.monitoringStartCount() - startsBefore, 1u); // C only: A is left alone
    EXPECT_EQ(sim.monitoringStopCount() - stopsBefore, 1u);   // B only
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_FALSE(sim.isMonitoring(uuidRegionId(kUuidB)));
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidC)));
    // Ranging was on, so the newly added C region is ranged too, and B's ranging stops with its
    // monitoring.
    EXPECT_TRUE(sim.isRanging(uuidRegionId(kUuidA)));
    EXPECT_FALSE(sim.isRanging(uuidRegionId(kUuidB)));
    EXPECT_TRUE(sim.isRanging(uuidRegionId(kUuidC)));
    // The reference identifiers are expected with the new C region before the kept A region.
    EXPECT_EQ(manager->referenceUuidRegions(), (std::vector<std::string>{uuidRegionId(kUuidC), uuidRegionId(kUuidA)}));

    // Only the case changes: the old region stops, a new one starts.
    const std::string lowerA = "aaaabbbb-cccc-4ddd-8eee-ffffaaaabbbb";
    // Identifiers keep the configured text, so the lower-case form of A counts as a different
    // region from the upper-case one.
    manager->updateParameters(std::vector<std::string>{lowerA, kUuidC});
    EXPECT_FALSE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(lowerA)));

    // An empty list stops every UUID region; a null list changes nothing.
    manager->updateParameters(std::shared_ptr<std::vector<std::string>>());
    EXPECT_EQ(sim.monitoredRegionCount(), 2u);
    manager->updateParameters(std::vector<std::string>{});
    EXPECT_EQ(sim.monitoredRegionCount(), 0u);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    EXPECT_TRUE(manager->referenceUuidRegions().empty());
}

TEST_F(BeaconRegionManagerTest, AnEntryThatIsNotAUuidLogsAnErrorAndTheOthersApply) {
    testsupport::ScopedLogCapture capture;
    auto manager = make();
    manager->updateParameters(
        std::vector<std::string>{"not-a-uuid", kUuidA, "{" + kUuidB + "}", std::string(1'000'000, 'u')});

    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_EQ(sim.monitoredRegionCount(), 1u);
    auto errors = capture->matching("Impossible to create UUID region: ");
    // Each rejected entry logs one error from createUuidRegion, in list order.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].level, orvane::LogLevel::error);
    EXPECT_EQ(errors[0].message(), "Impossible to create UUID region: not-a-uuid");
    EXPECT_EQ(errors[0].file, "beacondetection/OrvaneBeaconDetection/ranging/BeaconRegionManager");
    EXPECT_EQ(errors[0].function, "createUuidRegion(uuidString:)");
    EXPECT_EQ(errors[1].message(), "Impossible to create UUID region: {" + kUuidB + "}");
    // A long entry is quoted cut.
    EXPECT_EQ(errors[2].message(), "Impossible to create UUID region: " + std::string(80, 'u') + "...");
}

TEST_F(BeaconRegionManagerTest, AUuidListedTwiceIsStartedTwiceUnderOneIdentifier) {
    auto manager = make();
    // Both copies are started, but they share one identifier, so the platform and the reference
    // list each hold one region.
    manager->updateParameters(std::vector<std::string>{kUuidA, kUuidA});
    EXPECT_EQ(sim.monitoringStartCount(), 2u);
    EXPECT_EQ(sim.monitoredRegionCount(), 1u);
    EXPECT_EQ(manager->referenceUuidRegions().size(), 1u);
}

TEST_F(BeaconRegionManagerTest, AdoptsTheKitRegionsThePlatformStillMonitors) {
    // Two kit regions, one UUID and one per-beacon, are already monitored before the manager
    // exists, along with a host beacon region and a host circular region. Only the two kit regions
    // are adopted.
    ASSERT_TRUE(sim.preloadMonitoredRegion(uuidRegion(kUuidA)));
    ASSERT_TRUE(sim.preloadMonitoredRegion(perBeaconRegion(kUuidA, 1, 20)));
    ASSERT_TRUE(sim.preloadMonitoredRegion(platform::BeaconRegion(*platform::Uuid::parse(kUuidB), "host.region")));
    ASSERT_TRUE(sim.preloadMonitoredRegion(platform::CircularRegion({48.85, 2.35}, 100.0, "host.circle")));

    auto manager = make();
    EXPECT_EQ(manager->referenceUuidRegions(), std::vector<std::string>{uuidRegionId(kUuidA)});
    EXPECT_EQ(manager->referenceBeaconRegions(), std::vector<std::string>{beaconRegionId(kUuidA, 1, 20)});

    // The adopted regions count as monitored: the same settings start nothing,
    // the same choice starts nothing, and settings without them stop them.
    manager->updateParameters(std::vector<std::string>{kUuidA});
    manager->updateMonitoredBeaconRegions({placeBeacon(kUuidA, 1, 20)});
    EXPECT_EQ(sim.monitoringStartCount(), 0u);
    manager->updateParameters(std::vector<std::string>{});
    // An empty UUID list and an empty choice stop the adopted UUID and per-beacon regions.
    manager->updateMonitoredBeaconRegions({});
    EXPECT_FALSE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_FALSE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 20)));
    // Regions outside the kit's names are never stopped.
    EXPECT_TRUE(sim.isMonitoring("host.region"));
    EXPECT_TRUE(sim.isMonitoring("host.circle"));
}

TEST_F(BeaconRegionManagerTest, RangingStartsAndStopsOnce) {
    auto manager = make();
    manager->updateParameters(std::vector<std::string>{kUuidA, kUuidB});
    // Stopping before any start does nothing at the platform.
    manager->stopRangingInUuidRegions();
    EXPECT_EQ(sim.rangingStopCount(), 0u);

    manager->startRangingInUuidRegions();
    manager->startRangingInUuidRegions();
    // Two UUID regions give two starts; the second start call is ignored while ranging is in
    // progress.
    EXPECT_EQ(sim.rangingStartCount(), 2u); // each region once
    EXPECT_TRUE(manager->isRangingInProgress());

    manager->stopRangingInUuidRegions();
    manager->stopRangingInUuidRegions();
    // The second stop is ignored too, so each region stops once.
    EXPECT_EQ(sim.rangingStopCount(), 2u);
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
    EXPECT_FALSE(manager->isRangingInProgress());
}

TEST_F(BeaconRegionManagerTest, ChosenBeaconsAreMonitoredByDifferenceAndNeverRanged) {
    auto manager = make();
    auto x = placeBeacon(kUuidA, 1, 1), y = placeBeacon(kUuidA, 1, 2), z = placeBeacon(kUuidA, 1, 3);
    manager->updateMonitoredBeaconRegions({x, y});
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 2)));

    const auto startsBefore = sim.monitoringStartCount();
    manager->updateMonitoredBeaconRegions({y, z});
    EXPECT_EQ(sim.monitoringStartCount() - startsBefore, 1u);
    EXPECT_FALSE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 2)));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 3)));

    manager->startRangingInUuidRegions();
    // Only UUID regions are ranged, and none are configured, so the per-beacon regions stay
    // unranged.
    EXPECT_EQ(sim.rangedRegionCount(), 0u);
}

// A per-beacon region the application left is no longer monitored by the
// platform; it must leave the reference set too, or the next choice naming
// the same beacon would never monitor it again.
TEST_F(BeaconRegionManagerTest, AStoppedBeaconRegionIsMonitoredAgainByTheNextChoice) {
    auto manager = make();
    auto x = placeBeacon(kUuidA, 1, 1);
    manager->updateMonitoredBeaconRegions({x});
    manager->stopMonitoring(*manager->createBeaconRegion(*x));
    EXPECT_FALSE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
    EXPECT_TRUE(manager->referenceBeaconRegions().empty());

    manager->updateMonitoredBeaconRegions({x});
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
}

// Reset stops every kit region the platform reports, adopted or not, and
// forgets them, so that the same settings afterwards monitor and range again.
TEST_F(BeaconRegionManagerTest, ResetStopsEveryKitRegionAndForgetsThem) {
    auto manager = make();
    manager->updateParameters(std::vector<std::string>{kUuidA});
    manager->startRangingInUuidRegions();
    manager->updateMonitoredBeaconRegions({placeBeacon(kUuidA, 1, 1)});
    // B's region carries the kit name but was added after the manager was made, so it was never
    // adopted; reset still stops it.
    ASSERT_TRUE(sim.preloadMonitoredRegion(uuidRegion(kUuidB))); // an earlier run's, never adopted
    ASSERT_TRUE(sim.preloadMonitoredRegion(platform::BeaconRegion(*platform::Uuid::parse(kUuidC), "host.region")));
    // The host's region is both monitored and ranged, and reset leaves both in place.
    locationManager->startRangingBeacons(platform::BeaconRegion(*platform::Uuid::parse(kUuidC), "host.region"));

    manager->reset();
    EXPECT_EQ(sim.monitoredRegionCount(), 1u);
    EXPECT_TRUE(sim.isMonitoring("host.region"));
    EXPECT_EQ(sim.rangedRegionCount(), 1u);
    EXPECT_TRUE(sim.isRanging("host.region"));
    EXPECT_TRUE(manager->referenceUuidRegions().empty());
    EXPECT_TRUE(manager->referenceBeaconRegions().empty());
    EXPECT_FALSE(manager->isRangingInProgress());

    manager->updateParameters(std::vector<std::string>{kUuidA});
    manager->updateMonitoredBeaconRegions({placeBeacon(kUuidA, 1, 1)});
    manager->startRangingInUuidRegions();
    EXPECT_TRUE(sim.isMonitoring(uuidRegionId(kUuidA)));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
    EXPECT_TRUE(sim.isRanging(uuidRegionId(kUuidA)));
}

} // namespace

} // namespace ORVANE_UNITY_ID
