#include "OrvaneDetection/PlaceProximitySorter.hpp"

#include "OrvaneCommon/PlaceBeacon.hpp"
#include "OrvaneCommon/PlaceLocation.hpp"

#include <optional>
#include <utility>

namespace orvane {
namespace {

// What the rules read of a place, read once.
struct SortKey {
    PlacePtr place;
    bool isBeacon = false;
    bool isLocation = false;
    int rssi = 0;
    std::optional<double> distance;
};

SortKey keyOf(PlacePtr place) {
    SortKey key;
    if (const auto* beacon = dynamic_cast<const PlaceBeacon*>(place.get())) {
        key.isBeacon = true;
        key.rssi = beacon->rssi();
    }
    if (const auto* location = dynamic_cast<const PlaceLocation*>(place.get())) {
        key.isLocation = true;
        key.distance = location->getDistance();
    }
    key.place = std::move(place);
    return key;
}

bool goesBefore(bool aIsBeacon, int aRssi, bool aIsLocation, const std::optional<double>& aDistance, bool bIsBeacon,
                int bRssi, bool bIsLocation, const std::optional<double>& bDistance) {
    if (aIsBeacon && bIsBeacon) return aRssi > bRssi;
    if (aIsLocation && bIsLocation) {
        if (!aDistance) return false;
        if (!bDistance) return true;
        return *aDistance < *bDistance;
    }
    return aIsBeacon;
}

bool goesBefore(const SortKey& a, const SortKey& b) {
    return goesBefore(a.isBeacon, a.rssi, a.isLocation, a.distance, b.isBeacon, b.rssi, b.isLocation, b.distance);
}

void insertionSort(std::vector<SortKey>& keys) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        SortKey moving = std::move(keys[i]);
        std::size_t j = i;
        while (j > 0 && goesBefore(moving, keys[j - 1])) {
            keys[j] = std::move(keys[j - 1]);
            --j;
        }
        keys[j] = std::move(moving);
    }
}

// Sorts keys[begin, end) using scratch[begin, end).
void mergeSort(std::vector<SortKey>& keys, std::vector<SortKey>& scratch, std::size_t begin, std::size_t end) {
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
    for (std::size_t i = begin; i < end; ++i) keys[i] = std::move(scratch[i]);
}

} // namespace

bool PlaceProximitySorter::goesBefore(const Place& a, const Place& b) {
    const auto* aBeacon = dynamic_cast<const PlaceBeacon*>(&a);
    const auto* bBeacon = dynamic_cast<const PlaceBeacon*>(&b);
    const auto* aLocation = dynamic_cast<const PlaceLocation*>(&a);
    const auto* bLocation = dynamic_cast<const PlaceLocation*>(&b);
    const bool bothLocations = aLocation && bLocation;
    return orvane::goesBefore(aBeacon != nullptr, aBeacon ? aBeacon->rssi() : 0, aLocation != nullptr,
                              bothLocations ? aLocation->getDistance() : std::nullopt, bBeacon != nullptr,
                              bBeacon ? bBeacon->rssi() : 0, bLocation != nullptr,
                              bothLocations ? bLocation->getDistance() : std::nullopt);
}

void PlaceProximitySorter::sort(std::vector<PlacePtr>& places) {
    if (places.size() < 2) return;
    std::vector<SortKey> keys;
    keys.reserve(places.size());
    for (auto& place : places) keys.push_back(keyOf(std::move(place)));
    if (keys.size() <= insertionSortLimit) {
        insertionSort(keys);
    } else {
        std::vector<SortKey> scratch(keys.size());
        mergeSort(keys, scratch, 0, keys.size());
    }
    for (std::size_t i = 0; i < keys.size(); ++i) places[i] = std::move(keys[i].place);
}

} // namespace orvane
