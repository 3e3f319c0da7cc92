/*
 * Turns each place into a SortKey, sorts the keys by one of two algorithms chosen by length, then
 * moves the places (and, for the merger, their kinds and ids) to the keys' new order in place.
 * Every comparison, on keys or on Place objects, goes through the same boolean goesBefore, so both
 * entry points order alike. sortKeys reports whether any key moved, and permute runs only then.
 */
#include "OrvaneDetection/PlaceProximitySorter.hpp"

#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

namespace orvane {
namespace {

// What the rules read of a place, read once per sort; `index` is the
// place's position before the sort.
struct SortKey {
    std::uint32_t index = 0;
    bool isBeacon = false;
    bool isLocation = false;
    int rssi = 0;
    std::optional<double> distance;
};

// A place that is both kinds gets both flags; rssi stays 0 and distance empty for a kind it lacks,
// values goesBefore reads only when both sides have that kind.
SortKey keyOf(std::uint32_t index, const PlaceKind& kind) {
    SortKey key;
    key.index = index;
    if (kind.beacon) {
        key.isBeacon = true;
        key.rssi = kind.beacon->rssi();
    }
    if (kind.location) {
        key.isLocation = true;
        key.distance = kind.location->getDistance();
    }
    return key;
}

// Rule 3 example: a beacon at rssi -70 against a plain location gives true, the reverse gives
// false; two places of neither kind give false both ways.
bool goesBefore(bool aIsBeacon, int aRssi, bool aIsLocation, const std::optional<double>& aDistance, bool bIsBeacon,
                int bRssi, bool bIsLocation, const std::optional<double>& bDistance) {
    if (aIsBeacon && bIsBeacon) return aRssi > bRssi;
    if (aIsLocation && bIsLocation) {
        // When a has no distance the answer is false even if b lacks one too, so two distanceless
        // locations keep their order.
        if (!aDistance) return false;
        if (!bDistance) return true;
        return *aDistance < *bDistance;
    }
    return aIsBeacon;
}

bool goesBefore(const SortKey& a, const SortKey& b) {
    return goesBefore(a.isBeacon, a.rssi, a.isLocation, a.distance, b.isBeacon, b.rssi, b.isLocation, b.distance);
}

// Whether straight insertion would move nothing.
bool inInsertionOrder(const std::vector<SortKey>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        // Only neighbours are compared, so a true here always means insertion would move the later
        // key.
        if (goesBefore(keys[i], keys[i - 1])) return false;
    }
    return true;
}

void insertionSort(std::vector<SortKey>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        SortKey moving = std::move(keys[i]);
        std::size_t j = i;
        // The strict test stops at the first key that moving does not go before, so equal keys
        // keep their order.
        while (j > 0 && goesBefore(moving, keys[j - 1])) {
            keys[j] = std::move(keys[j - 1]);
            --j;
        }
        keys[j] = std::move(moving);
    }
}

// Sorts keys[begin, end) using scratch[begin, end).
void mergeSort(std::vector<SortKey>& keys, std::vector<SortKey>& scratch, std::size_t begin, std::size_t end) {
    // Ranges of zero or one key are already sorted.
    if (end - begin < 2) return;
    const std::size_t middle = begin + (end - begin) / 2;
    mergeSort(keys, scratch, begin, middle);
    mergeSort(keys, scratch, middle, end);
    std::size_t left = begin;
    std::size_t right = middle;
    std::size_t out = begin;
    while (left < middle && right < end) {
        // Equal (or unordered) heads: the left one first, which keeps the sort stable.
        if (goesBefore(keys[right], keys[left])) {
            scratch[out++] = std::move(keys[right++]);
        } else {
            scratch[out++] = std::move(keys[left++]);
        }
    }
    while (left < middle) scratch[out++] = std::move(keys[left++]);
    while (right < end) scratch[out++] = std::move(keys[right++]);
    // scratch now holds the merged range; it is copied back so the caller's recursion level reads
    // sorted halves from keys.
    for (std::size_t i = begin; i < end; ++i) keys[i] = std::move(scratch[i]);
}

// Puts the element at keys[i].index of each of `lists` at i, following the
// cycles of the permutation, without a second buffer. Marks keys as done.
template <typename... Lists>
void permute(std::vector<SortKey>& keys, Lists&... lists) {
    // Marks visited keys, so each cycle is walked only once.
    constexpr std::uint32_t done = UINT32_MAX;
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].index == done) continue;
        if (keys[start].index == start) {
            keys[start].index = done;
            continue;
        }
        // Slot start is overwritten first, so its elements wait here. Example: indices [2,0,1]
        // give list[0]=old[2], list[2]=old[1], then list[1]=held, that is [old2,old0,old1].
        auto held = std::make_tuple(std::move(lists[start])...);
        std::size_t at = start;
        while (true) {
            const std::size_t from = keys[at].index;
            keys[at].index = done;
            if (from == start) {
                std::apply([&](auto&... value) { ((lists[at] = std::move(value)), ...); }, held);
                break;
            }
            ((lists[at] = std::move(lists[from])), ...);
            at = from;
        }
    }
}

// Sorts keys; false when the order is unchanged.
bool sortKeys(std::vector<SortKey>& keys) {
    if (keys.size() <= PlaceProximitySorter::insertionSortLimit) {
        // Exact only here: the order is not transitive across kinds, so a
        // list whose neighbours are in order may still be reordered by the
        // merge sort.
        if (inInsertionOrder(keys)) return false;
        insertionSort(keys);
    } else {
        std::vector<SortKey> scratch(keys.size());
        mergeSort(keys, scratch, 0, keys.size());
    }
    // The merge sort may leave every key where it was; then nothing is permuted.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].index != i) return true;
    }
    return false;
}

} // namespace

PlaceKind PlaceKind::of(const Place& place) {
    return PlaceKind{dynamic_cast<const PlaceBeacon*>(&place), dynamic_cast<const PlaceLocation*>(&place)};
}

bool PlaceProximitySorter::goesBefore(const Place& a, const Place& b) {
    const auto* aBeacon = dynamic_cast<const PlaceBeacon*>(&a);
    const auto* bBeacon = dynamic_cast<const PlaceBeacon*>(&b);
    const auto* aLocation = dynamic_cast<const PlaceLocation*>(&a);
    const auto* bLocation = dynamic_cast<const PlaceLocation*>(&b);
    const bool bothLocations = aLocation && bLocation;
    // Distances are read only when both are locations; otherwise nullopt, which goesBefore does
    // not read then.
    return orvane::goesBefore(aBeacon != nullptr, aBeacon ? aBeacon->rssi() : 0, aLocation != nullptr,
                              bothLocations ? aLocation->getDistance() : std::nullopt, bBeacon != nullptr,
                              bBeacon ? bBeacon->rssi() : 0, bLocation != nullptr,
                              bothLocations ? bLocation->getDistance() : std::nullopt);
}

void PlaceProximitySorter::sort(std::vector<PlacePtr>& places) {
    if (places.size() < 2) return;
    std::vector<SortKey> keys;
    keys.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        keys.push_back(keyOf(static_cast<std::uint32_t>(i), PlaceKind::of(*places[i])));
    }
    if (sortKeys(keys)) permute(keys, places);
}

void PlaceProximitySorter::sort(std::vector<PlacePtr>& places, std::vector<PlaceKind>& kinds,
                                std::vector<std::string>& ids) {
    if (places.size() < 2) return;
    std::vector<SortKey> keys;
    keys.reserve(places.size());
    // The stored kinds stand in for the dynamic casts the other overload does per place.
    for (std::size_t i = 0; i < places.size(); ++i) keys.push_back(keyOf(static_cast<std::uint32_t>(i), kinds[i]));
    if (sortKeys(keys)) permute(keys, places, kinds, ids);
}

} // namespace orvane
