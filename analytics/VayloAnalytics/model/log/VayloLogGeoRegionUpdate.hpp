#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "platform/Location.hpp"
#include "platform/Region.hpp"

#include <string>

namespace vaylo {

// A "GEOFENCE_REGION_UPDATE" record (VayloLogDataGeoRegionUpdate): a geofence
// region, the device's location and the caller's source text.
class VayloLogGeoRegionUpdate final : public VayloLog {
public:
    VayloLogGeoRegionUpdate(const platform::Location& location, std::string source, const platform::Region& region);
};

} // namespace vaylo
