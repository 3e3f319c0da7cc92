/*
 * Wraps the caller's beacon list in a BEACONS_AROUND payload, moving the list in, under an
 * app_mobile envelope.
 */
#include "VayloAnalytics/model/log/VayloLogBeacon.hpp"

#include "VayloAnalytics/model/log/VayloLogDataBeacon.hpp"

#include <utility>

namespace vaylo {

VayloLogBeacon::VayloLogBeacon(std::vector<std::shared_ptr<const orvane::PlaceBeacon>> beaconsAround)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataBeacon>(std::move(beaconsAround))) {}

} // namespace vaylo
