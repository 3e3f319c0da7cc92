/*
 * Tests BeaconsToMonitorInBackgroundDefault, which picks the beacons to monitor in the background
 * from the places its registered detection manager reports. Places named by proximity contents
 * come first, then the remaining places in report order, cut to the list size parameter. Reports
 * from any other manager are ignored. Region monitoring changes only on the move to background or
 * on background contents; parameter updates and foreground contents only store state.
 * AnyBeaconsToMonitorInBackground wrappers compare and hash by the wrapped chooser.
 */
#include "BeaconTestSupport.hpp"

#include "OrvaneBeaconDetection/AnyBeaconsToMonitorInBackground.hpp"
#include "OrvaneBeaconDetection/BeaconsToMonitorInBackgroundDefault.hpp"
#include "OrvaneBeaconDetection/ranging/BeaconRegionManager.hpp"
#include "OrvaneCommon/LocationManager.hpp"
#include "platform/sim/World.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace ORVANE_UNITY_ID {

namespace {

using namespace beacontest;
using orvane::AnyBeaconsToMonitorInBackground;
using orvane::AnyDetectionManager;
using orvane::BeaconsToMonitorInBackgroundDefault;
using orvane::BeaconsToMonitorParameters;
using orvane::PlaceContentPtr;
using orvane::PlacePtr;
using Strings = std::vector<std::string>;

// world is declared first, so it is built before and destroyed after the chooser and the region
// managers the tests create.
class ChooserTest : public ::testing::Test {
protected:
    // Registering facade makes it the only detection manager whose reports the chooser keeps.
    void SetUp() override { chooser->registerDetectionManager(AnyDetectionManager(facade)); }

    void setListSize(std::int64_t size) {
        chooser->updateParameters(std::make_shared<BeaconsToMonitorParameters>(size));
    }
    void report(const std::vector<PlacePtr>& places) {
        chooser->placesInProximityInBackground(AnyDetectionManager(facade), places);
    }

    platform::sim::World world;
    std::shared_ptr<BeaconsToMonitorInBackgroundDefault> chooser =
        std::make_shared<BeaconsToMonitorInBackgroundDefault>();
    std::shared_ptr<NullDetectionManager> facade = std::make_shared<NullDetectionManager>();
    // All three share kUuidA and major 1, with minors 1 to 3. Their rssi rises from -90 to -70, so
    // ordering by signal would put p3 first; the expected lists show that places without content
    // keep report order instead.
    PlacePtr p1 = placeBeacon(kUuidA, 1, 1, -90), p2 = placeBeacon(kUuidA, 1, 2, -80),
             p3 = placeBeacon(kUuidA, 1, 3, -70);
    std::string id1 = p1->getId(), id2 = p2->getId(), id3 = p3->getId();
};

// Traces: size 2 with contents for P3 then P1 gives {id3, id1}, in content order. Size 3 with a
// content for P2 gives id2, then id1 and id3 in report order. A size of 0 or below lists every
// place.
TEST_F(ChooserTest, PlacesWithContentsComeFirstUpToTheListSize) {
    struct Case {
        const char* label;
        std::int64_t listSize;
        std::vector<std::string> contentPlaceIds;
        std::vector<PlacePtr> places;
        std::vector<std::string> expected;
    };
    // Same major and minor as p1, so it has p1's id, but a weaker rssi.
    const PlacePtr p1Again = placeBeacon(kUuidA, 1, 1, -95); // the same beacon, ranged twice
    const PlacePtr other = std::make_shared<TestPlace>("not-a-beacon");
    const std::vector<Case> cases = {
        {"size 2, contents P3 and P1", 2, {id3, id1}, {p1, p2, p3}, {id3, id1}},
        {"size 3, one content for P2", 3, {id2}, {p1, p2, p3}, {id2, id1, id3}},
        {"no contents", 2, {}, {p1, p2, p3}, {id1, id2}},
        {"size 0 sets no limit", 0, {id3}, {p1, p2, p3}, {id3, id1, id2}},
        {"size below 0 sets no limit", -1, {}, {p1, p2, p3}, {id1, id2, id3}},
        // Each place id once: two contents of one place, or one beacon
        // reported twice, must not take two of the chosen slots.
        {"two contents of one place", 2, {id1, id1}, {p1, p2, p3}, {id1, id2}},
        {"one beacon reported twice", 2, {id1}, {p1, p1Again, p2, p3}, {id1, id2}},
        {"only beacons are chosen", 3, {"not-a-beacon"}, {other, p2}, {id2}},
        {"a content without a place", 2, {"elsewhere"}, {p3}, {id3}},
    };
    // The cases share one chooser, so each sets the size, contents and places afresh before
    // reading the choice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        setListSize(c.listSize);
        std::vector<PlaceContentPtr> contents;
        for (const auto& placeId : c.contentPlaceIds) contents.push_back(content(placeId));
        chooser->proximityContentsInForeground(contents);
        report(c.places);
        EXPECT_EQ(ids(chooser->getBeaconsToMonitor()), c.expected);
    }
}

// The default size is 2. Setting 3 changes the size but monitors no region, so parameters never
// trigger a new choice. Null parameters leave the last size in place.
TEST_F(ChooserTest, ListSizeStartsAtTwoAndParametersDoNotChooseAgain) {
    EXPECT_EQ(chooser->listSize(), 2);
    auto regionManager = std::make_shared<orvane::BeaconRegionManager>(std::make_shared<orvane::LocationManager>());
    chooser->registerBeaconRegionManager(regionManager);
    report({p1, p2, p3});
    setListSize(3);
    EXPECT_EQ(chooser->listSize(), 3);
    EXPECT_EQ(world.location().monitoredRegionCount(), 0u);
    chooser->updateParameters(nullptr);
    EXPECT_EQ(chooser->listSize(), 3);
}

// Reports from a second NullDetectionManager are dropped on both protocols, so lastPlaces keeps p1
// alone. A weakly held wrapper of facade counts as the registered manager, and its report replaces
// the list (size 2). A chooser with no registered manager keeps nothing.
TEST_F(ChooserTest, PlacesOfAnotherDetectionManagerAreIgnored) {
    report({p1});
    auto stranger = std::make_shared<NullDetectionManager>();
    chooser->placesInProximityInForeground(AnyDetectionManager(stranger), {p2, p3});
    chooser->placesInProximityInBackground(AnyDetectionManager(stranger), {p3});
    EXPECT_EQ(chooser->lastPlaces().size(), 1u);

    chooser->placesInProximityInForeground(AnyDetectionManager(facade, AnyDetectionManager::Hold::weak), {p2, p3});
    EXPECT_EQ(chooser->lastPlaces().size(), 2u);

    auto unregistered = std::make_shared<BeaconsToMonitorInBackgroundDefault>();
    unregistered->placesInProximityInForeground(AnyDetectionManager(facade), {p1});
    EXPECT_TRUE(unregistered->lastPlaces().empty());
}

// With size 2, content for id3 and places p1 to p3, the choice is id3 then id1. Yet the reference
// regions read 1.1 then 1.3, not in choice order. A background content for id2 then re-chooses id2
// and id1, so 1.3 stops and 1.2 starts.
TEST_F(ChooserTest, TheRegionsChangeOnBackgroundContentsAndOnTheMoveToBackground) {
    auto& sim = world.location();
    auto regionManager = std::make_shared<orvane::BeaconRegionManager>(std::make_shared<orvane::LocationManager>());
    chooser->registerBeaconRegionManager(regionManager);
    report({p1, p2, p3});

    chooser->proximityContentsInForeground({content(id3)});
    chooser->onAppInForeground();
    EXPECT_EQ(sim.monitoredRegionCount(), 0u); // stored only
    EXPECT_EQ(chooser->lastContents().size(), 1u);

    chooser->onAppInBackground();
    EXPECT_EQ(regionManager->referenceBeaconRegions(),
              (Strings{beaconRegionId(kUuidA, 1, 1), beaconRegionId(kUuidA, 1, 3)}));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 3)));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));

    chooser->proximityContentsInBackground({content(id2)});
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 2)));
    EXPECT_TRUE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 1)));
    EXPECT_FALSE(sim.isMonitoring(beaconRegionId(kUuidA, 1, 3)));
}

TEST_F(ChooserTest, WithNoPlacesKnownTheMoveToBackgroundStopsEveryPerBeaconRegion) {
    auto& sim = world.location();
    auto regionManager = std::make_shared<orvane::BeaconRegionManager>(std::make_shared<orvane::LocationManager>());
    // Two per-beacon regions are monitored directly through the region manager before any chooser
    // is involved.
    regionManager->updateMonitoredBeaconRegions({placeBeacon(kUuidA, 1, 1), placeBeacon(kUuidA, 1, 2)});
    auto fresh = std::make_shared<BeaconsToMonitorInBackgroundDefault>();
    fresh->monitorBeacons(); // no region manager: chosen and dropped
    EXPECT_EQ(sim.monitoredRegionCount(), 2u);

    // With no places known the choice is empty, so the move to background stops both regions
    // started above.
    fresh->registerBeaconRegionManager(regionManager);
    fresh->onAppInBackground();
    EXPECT_EQ(sim.monitoredRegionCount(), 0u);
}

// a and b wrap the same chooser through derived and base pointers and compare equal; hashing
// agrees, so the set keeps two entries. The calls through a reach chooser: size 1, places p1 and
// p2, and content for id2 leave only id2 chosen.
TEST_F(ChooserTest, WrappersOfOneChooserAreEqualAndForwardEveryCall) {
    auto other = std::make_shared<BeaconsToMonitorInBackgroundDefault>();
    AnyBeaconsToMonitorInBackground a(chooser);
    AnyBeaconsToMonitorInBackground b(std::static_pointer_cast<orvane::BeaconsToMonitorInBackground>(chooser));
    AnyBeaconsToMonitorInBackground c(other);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    std::unordered_set<AnyBeaconsToMonitorInBackground> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);

    a.updateParameters(std::make_shared<BeaconsToMonitorParameters>(1));
    a.placesInProximityInBackground(AnyDetectionManager(facade), {p1, p2});
    a.proximityContentsInForeground({content(id2)});
    EXPECT_EQ(chooser->listSize(), 1);
    EXPECT_EQ(ids(chooser->getBeaconsToMonitor()), Strings{id2});
}

} // namespace

} // namespace ORVANE_UNITY_ID
