/*
 * Builds a geofence region-update record by handing the location, the moved source text and the
 * region to a new payload inside an app-mobile envelope.
 */
#include "VayloAnalytics/model/log/VayloLogGeoRegionUpdate.hpp"

#include "VayloAnalytics/model/log/VayloLogDataGeoRegionUpdate.hpp"

#include <memory>
#include <utility>

namespace vaylo {

VayloLogGeoRegionUpdate::VayloLogGeoRegionUpdate(const platform::Location& location, std::string source,
                                                 const platform::Region& region)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataGeoRegionUpdate>(location, std::move(source), region)) {
}

} // namespace vaylo
