/*
 * Declares the envelope for the list of beacons seen around the device.
 */
#pragma once

#include "OrvaneCommon/PlaceBeacon.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <memory>
#include <vector>

namespace vaylo {

// A "BEACONS_AROUND" record (VayloLogDataBeacon).
class VayloLogBeacon final : public VayloLog {
public:
    // Takes the list by value so a caller can move it in.
    explicit VayloLogBeacon(std::vector<std::shared_ptr<const orvane::PlaceBeacon>> beaconsAround);
};

} // namespace vaylo
