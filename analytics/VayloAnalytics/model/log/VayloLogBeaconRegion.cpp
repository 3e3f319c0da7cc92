/*
 * Builds a region record whose kind follows the flag: true gives BEACON_ENTER_REGION, false
 * BEACON_EXIT_REGION. The payload reads the region's fields.
 */
#include "VayloAnalytics/model/log/VayloLogBeaconRegion.hpp"

#include "VayloAnalytics/model/log/VayloLogDataBeaconRegion.hpp"

#include <memory>

namespace vaylo {

VayloLogBeaconRegion::VayloLogBeaconRegion(bool isEnterRegion, const platform::Region& region)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataBeaconRegion>(
                   isEnterRegion ? LogSubType::beaconEnterRegion : LogSubType::beaconExitRegion, region)) {}

} // namespace vaylo
