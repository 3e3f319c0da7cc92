#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "platform/Region.hpp"

namespace vaylo {

// The record of a region entered (BEACON_ENTER_REGION) or left
// (BEACON_EXIT_REGION), of any region class.
class VayloLogBeaconRegion final : public VayloLog {
public:
    VayloLogBeaconRegion(bool isEnterRegion, const platform::Region& region);
};

} // namespace vaylo
