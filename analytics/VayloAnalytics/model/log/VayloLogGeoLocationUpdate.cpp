/*
 * Builds a geofence location-update record: an app-mobile envelope around a payload made from the
 * optional location and the caller's from and when texts.
 */
#include "VayloAnalytics/model/log/VayloLogGeoLocationUpdate.hpp"

#include "VayloAnalytics/model/log/VayloLogDataGeoLocationUpdate.hpp"

#include <memory>
#include <utility>

namespace vaylo {

VayloLogGeoLocationUpdate::VayloLogGeoLocationUpdate(const std::optional<platform::Location>& location,
                                                     std::string from, std::string when)
    : VayloLog(LogType::appMobile,
               std::make_shared<VayloLogDataGeoLocationUpdate>(location, std::move(from), std::move(when))) {}

} // namespace vaylo
