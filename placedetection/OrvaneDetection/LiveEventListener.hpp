#pragma once

#include "OrvaneDetection/LiveEvent.hpp"

#include <vector>

namespace orvane {

// The host's receiver of live events. Implemented by the host.
class LiveEventListener {
public:
    virtual ~LiveEventListener() = default;
    // The events of one computation, enters first, then exits; possibly empty.
    // Called on the thread that merged the report (the reporting detection
    // manager's: the main queue for beacons), inside the merge.
    virtual void onLiveEvents(const std::vector<LiveEventPtr>& events) = 0;
};

} // namespace orvane
