/*
 * Tests PlaceProximitySorter's order: beacons first by decreasing rssi, then locations by
 * increasing distance with a missing distance last. A location and a place of another kind are not
 * ordered against each other. Lists up to insertionSortLimit places go through an insertion sort
 * that stops at the first place it does not go before; longer lists go through a merge sort.
 * Because the order is not transitive across kinds, the two paths can give different results. The
 * tests also check the overload that moves parallel kind and id arrays with the places, and the
 * single-pair comparator goesBefore.
 */
#include "DetectionTestSupport.hpp"

#include "OrvaneDetection/PlaceProximitySorter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace ORVANE_UNITY_ID {

namespace {

using namespace detectiontest;
using orvane::PlaceProximitySorter;
using Strings = std::vector<std::string>;

// Takes the list by value, so the caller's list keeps its order for comparison.
Strings sorted(std::vector<PlacePtr> places) {
    PlaceProximitySorter::sort(places);
    return ids(places);
}

// The id that beacon(minor, ...) is expected to carry: a fixed prefix followed by the minor
// number.
std::string beaconId(int minor) {
    return "AAAABBBB-CCCC-4DDD-8EEE-FFFFAAAABBBB.1." + std::to_string(minor);
}

TEST(PlaceProximitySorterTest, OrdersBeaconsByStrongestSignalThenLocationsByDistance) {
    struct Case {
        const char* name;
        std::vector<PlacePtr> places;
        Strings expected;
    };
    // NaN distances compare false both ways. In the NaN case below, neither 5 nor 10 goes before
    // the NaN location, so it stays first.
    const double nan = std::nan("");
    // In the mixed list, the beacons move to the front. "none" and "O" are not ordered against
    // each other, and 20 does not go before "O", so the three keep their given order.
    const std::vector<Case> cases = {
        {"beacons by decreasing rssi",
         {beacon(1, -80), beacon(2, -60), beacon(3, -70)},
         {beaconId(2), beaconId(3), beaconId(1)}},
        {"equal rssi keep their order",
         {beacon(1, -70), beacon(2, -50), beacon(3, -70)},
         {beaconId(2), beaconId(1), beaconId(3)}},
        {"locations by distance, none last",
         {location("30", 30.0), location("none"), location("10", 10.0)},
         {"10", "30", "none"}},
        {"a beacon precedes every location",
         {location("10", 10.0), location("none"), beacon(1, -90)},
         {beaconId(1), "10", "none"}},
        {"a beacon precedes a place of another kind", {other("O"), beacon(1, -90)}, {beaconId(1), "O"}},
        // A library sort may move the 10.0 location past the other place; the
        // insertion stops at the first place it does not go before.
        {"a location does not pass a place of another kind",
         {location("30", 30.0), other("O"), location("10", 10.0)},
         {"30", "O", "10"}},
        {"NaN distances are never smaller",
         {location("nan", nan), location("10", 10.0), location("5", 5.0)},
         {"nan", "5", "10"}},
        {"mixed list",
         {location("none"), other("O"), location("20", 20.0), beacon(1, -70), beacon(2, -40)},
         {beaconId(2), beaconId(1), "none", "O", "20"}},
    };
    // The case name is printed on a mismatch.
    for (const auto& c : cases) EXPECT_EQ(sorted(c.places), c.expected) << c.name;
}

TEST(PlaceProximitySorterTest, InsertionAndMergePathsGiveTheStableOrderOfTheRule) {
    // Beacons and locations with many equal keys: at every size, on both sides
    // of the 63-place limit, the result is the stable order by (beacons first,
    // rssi down; then locations, distance up, none last).
    for (const int size : {10, 63, 64, 200, 1000}) {
        // Seeded by the size, so each size always draws the same list.
        std::mt19937 random(static_cast<unsigned>(size));
        std::vector<PlacePtr> places;
        struct Entry {
            int group;
            double value;
            std::string id;
        };
        std::vector<Entry> expected;
        for (int i = 0; i < size; ++i) {
            if (random() % 2) {
                // Rssi from -40 to -49, which gives many equal keys among the beacons.
                const int rssi = -40 - static_cast<int>(random() % 10);
                auto b = beacon(static_cast<std::uint16_t>(i), rssi);
                places.push_back(b);
                // Group 0 with value -rssi, so an ascending sort of the expected entries gives
                // decreasing rssi.
                expected.push_back({0, static_cast<double>(-rssi), b->getId()});
            } else {
                // Draw 5 means no distance (group 2); draws 0 to 4 give distances 0 to 40 (group
                // 1).
                const int draw = static_cast<int>(random() % 6);
                auto l = draw == 5 ? location("L" + std::to_string(i)) : location("L" + std::to_string(i), draw * 10.0);
                places.push_back(l);
                expected.push_back({draw == 5 ? 2 : 1, draw * 10.0, l->getId()});
            }
        }
        // With no place of another kind in the list, the order is transitive, so a stable sort
        // gives the result that both of the sorter's paths must match.
        std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
            if (a.group != b.group) return a.group < b.group;
            return a.value < b.value;
        });
        Strings expectedIds;
        for (const auto& entry : expected) expectedIds.push_back(entry.id);
        EXPECT_EQ(sorted(places), expectedIds) << size << " places";
    }
}

TEST(PlaceProximitySorterTest, UpTo63PlacesAreSortedByInsertionLongerListsByMerging) {
    // Locations 30, other, 20, 10 behind n beacons: the insertion stops 10 at
    // the place of the other kind ([30, O, 10, 20]); the merge sort sorts the
    // halves [30, O] and [20, 10] apart and merges [10, 20, 30, O].
    struct Case {
        std::size_t size;
        Strings expectedTail;
    };
    // 63 takes the insertion path, 64 the merge path.
    for (const auto& c : {Case{63, {"30", "O", "10", "20"}}, Case{64, {"10", "20", "30", "O"}}}) {
        std::vector<PlacePtr> places;
        Strings expectedHead;
        // size - 4 beacons with strictly decreasing rssi. They are already in order and stay as
        // the head; the four places after them form the tail.
        for (std::size_t i = 0; i + 4 < c.size; ++i) {
            places.push_back(beacon(static_cast<std::uint16_t>(i), -40 - static_cast<int>(i)));
            expectedHead.push_back(beaconId(static_cast<int>(i)));
        }
        places.insert(places.end(), {location("30", 30.0), other("O"), location("20", 20.0), location("10", 10.0)});
        const auto result = sorted(places);
        ASSERT_EQ(result.size(), c.size);
        EXPECT_EQ(Strings(result.begin(), result.end() - 4), expectedHead) << c.size << " places";
        EXPECT_EQ(Strings(result.end() - 4, result.end()), c.expectedTail) << c.size << " places";
    }
}

// A list in order neighbour by neighbour is left as it is on the insertion
// path only: the order is not transitive across kinds, and the merge sort
// compares places that are not neighbours.
TEST(PlaceProximitySorterTest, AListInOrderNeighbourByNeighbourIsStillMergeSortedBeyond63) {
    // 62 takes the insertion path; 64 and 100 take the merge path.
    for (const std::size_t size : {std::size_t{62}, std::size_t{64}, std::size_t{100}}) {
        std::vector<PlacePtr> places;
        for (std::size_t i = 0; i < size; ++i) {
            // "far" first, "near" in the middle, and other-kind places between them. No two
            // neighbours are ordered, so the insertion leaves the list as it is.
            if (i == 0) {
                places.push_back(location("far", 5.0));
            } else if (i == size / 2) {
                places.push_back(location("near", 1.0));
            } else {
                places.push_back(other("O" + std::to_string(i)));
            }
        }
        const Strings result = sorted(places);
        const Strings given = ids(places);
        if (size <= PlaceProximitySorter::insertionSortLimit) {
            EXPECT_EQ(result, given) << size;
        } else {
            // On the merge path, near meets far directly and moves to the front; every other place
            // keeps its order.
            Strings expected = given;
            expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(size / 2));
            expected.insert(expected.begin(), "near");
            EXPECT_EQ(result, expected) << size;
        }
    }
}

// The merger's sort moves each place's kind and id with it, to the order of
// the plain sort, for mixed lists on both paths.
TEST(PlaceProximitySorterTest, KindsAndIdsMoveWithTheirPlaces) {
    for (const int size : {20, 100}) {
        std::mt19937 random(static_cast<unsigned>(size));
        std::vector<PlacePtr> places;
        for (int i = 0; i < size; ++i) {
            switch (random() % 4) {
            case 0:
                places.push_back(beacon(static_cast<std::uint16_t>(i), -40 - static_cast<int>(random() % 10)));
                break;
            case 1: places.push_back(location("L" + std::to_string(i), static_cast<double>(random() % 5))); break;
            case 2: places.push_back(location("N" + std::to_string(i))); break;
            default: places.push_back(other("O" + std::to_string(i))); break;
            }
        }
        std::vector<orvane::PlaceKind> kinds;
        // Kinds are computed from the places, so the check below can see whether they stay aligned
        // after sorting.
        for (const auto& place : places) kinds.push_back(orvane::PlaceKind::of(*place));
        Strings placeIds = ids(places);
        std::vector<PlacePtr> withKinds = places;
        // The three-array overload sorts the places and applies the same moves to kinds and
        // placeIds.
        PlaceProximitySorter::sort(withKinds, kinds, placeIds);

        // The overload gives the same order as the plain sort.
        EXPECT_EQ(ids(withKinds), sorted(places)) << size;
        EXPECT_EQ(placeIds, ids(withKinds)) << size;
        // Each kind still matches the place now at its index.
        for (std::size_t i = 0; i < withKinds.size(); ++i) {
            const auto kind = orvane::PlaceKind::of(*withKinds[i]);
            EXPECT_EQ(kinds[i].beacon, kind.beacon) << i;
            EXPECT_EQ(kinds[i].location, kind.location) << i;
        }
    }
}

TEST(PlaceProximitySorterTest, ComparatorOnSinglePlaces) {
    EXPECT_TRUE(PlaceProximitySorter::goesBefore(*beacon(1, -55), *beacon(2, -70)));
    // Strict: equal rssi does not go before.
    EXPECT_FALSE(PlaceProximitySorter::goesBefore(*beacon(1, -70), *beacon(2, -70)));
    EXPECT_TRUE(PlaceProximitySorter::goesBefore(*location("a", 1.0), *location("b")));
    // A missing distance never goes before a location that has one, and two missing distances are
    // not ordered.
    EXPECT_FALSE(PlaceProximitySorter::goesBefore(*location("a"), *location("b", 1.0)));
    EXPECT_FALSE(PlaceProximitySorter::goesBefore(*location("a"), *location("b")));
    // A location and a place of another kind are not ordered either way.
    EXPECT_FALSE(PlaceProximitySorter::goesBefore(*location("a", 1.0), *other("o")));
    EXPECT_FALSE(PlaceProximitySorter::goesBefore(*other("o"), *location("a", 1.0)));
    // Any beacon goes before any location, even the weakest beacon before distance 0.
    EXPECT_TRUE(PlaceProximitySorter::goesBefore(*beacon(1, -99), *location("a", 0.0)));
}

} // namespace

} // namespace ORVANE_UNITY_ID
