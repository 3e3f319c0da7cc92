#pragma once

#include "OrvaneCommon/Place.hpp"

#include <vector>

namespace orvane {

// The order of the merged list of places in proximity.
//
// a goes before b by the first rule that applies:
//  1. both are PlaceBeacon: a's rssi is greater than b's;
//  2. both are PlaceLocation: a has a distance and b has none, or both have
//     one and a's is smaller (never for equal values or a NaN);
//  3. otherwise: a is a PlaceBeacon.
// This is not a strict weak ordering (a place of another kind is neither
// before nor after a location), so the algorithm is part of the result: up to
// 63 places are sorted by straight insertion (each place, front to back, moves
// towards the front past every place it goes before and stops at the first it
// does not go before); longer lists by a top-down stable merge sort that takes
// from the right half only when its head goes before the left half's head.
// Both are stable. Each place's kind, rssi and distance are read once per sort.
//
// Thread-safe, stateless. REQUIRES: no null places.
class PlaceProximitySorter {
public:
    static constexpr std::size_t insertionSortLimit = 63;

    // Whether a goes before b (the rules above).
    static bool goesBefore(const Place& a, const Place& b);
    // Sorts `places` in place.
    static void sort(std::vector<PlacePtr>& places);
};

} // namespace orvane
