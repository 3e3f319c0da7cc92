#pragma once

#include "platform/Beacon.hpp"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace host {

// How close each beacon place was at its latest ranging pass, as the
// platform classed it (0 unknown, 1 immediate, 2 near, 3 far): what the
// host's contents answer when the kit asks how near their place is. A place
// never ranged is unknown. Thread-safe (contents may be asked on any thread).
class PlaceProximities {
public:
    // Records the classes of the beacons one pass saw; places it did not see
    // keep their latest class.
    void ranged(const std::vector<platform::Beacon>& beacons);
    int proximityOf(const std::string& placeId) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int, std::less<>> latest_; // guarded by mutex_
};

} // namespace host
