/*
 * Keeps, under one mutex, the last proximity class reported for each beacon place, keyed by the id
 * the kit's PlaceBeacon derives from the platform beacon, and answers lookups from it.
 */
#include "host/PlaceProximities.hpp"

#include "OrvaneCommon/PlaceBeacon.hpp"

namespace host {

void PlaceProximities::ranged(const std::vector<platform::Beacon>& beacons) {
    std::lock_guard lock(mutex_);
    for (const auto& beacon : beacons) {
        // insert_or_assign lets the latest pass overwrite an earlier class; a place seen twice in
        // one pass keeps the later entry.
        latest_.insert_or_assign(orvane::PlaceBeacon(beacon).getId(), static_cast<int>(beacon.proximity));
    }
}

int PlaceProximities::proximityOf(const std::string& placeId) const {
    std::lock_guard lock(mutex_);
    const auto found = latest_.find(placeId);
    return found == latest_.end() ? 0 : found->second;
}

} // namespace host
