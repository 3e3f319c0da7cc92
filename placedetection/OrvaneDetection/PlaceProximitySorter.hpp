#pragma once

#include "OrvaneCommon/Place.hpp"

#include <string>
#include <vector>

namespace orvane {

class PlaceBeacon;
class PlaceLocation;

// What the order needs to know of a place's kind, found once for each place
// object and kept beside it by whoever keeps the place (the merger keeps it
// while the place stays merged).
struct PlaceKind {
    const PlaceBeacon* beacon = nullptr;     // set when the place is a PlaceBeacon
    const PlaceLocation* location = nullptr; // set when the place is a PlaceLocation

    static PlaceKind of(const Place& place);
};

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
// Both are stable. Each place's rssi and distance are read once per sort; a
// list of up to 63 places that is in order already is left as it is.
//
// Thread-safe, stateless. REQUIRES: no null places.
class PlaceProximitySorter {
public:
    static constexpr std::size_t insertionSortLimit = 63;

    // Whether a goes before b (the rules above).
    static bool goesBefore(const Place& a, const Place& b);
    // Sorts `places` in place.
    static void sort(std::vector<PlacePtr>& places);
    // Sorts `places`, whose kinds are `kinds`, moving each kind and id with
    // its place. REQUIRES: the three have the same length; kinds[i] is
    // PlaceKind::of(*places[i]).
    static void sort(std::vector<PlacePtr>& places, std::vector<PlaceKind>& kinds, std::vector<std::string>& ids);
};

} // namespace orvane
