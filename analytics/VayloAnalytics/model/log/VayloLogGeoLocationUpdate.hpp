/*
 * Declares the geofence location-update record, built in one step from an optional device location
 * and two caller texts.
 */
#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "platform/Location.hpp"

#include <optional>
#include <string>

namespace vaylo {

// A "GEOFENCE_UPDATE_LOCATION" record (VayloLogDataGeoLocationUpdate).
class VayloLogGeoLocationUpdate final : public VayloLog {
public:
    VayloLogGeoLocationUpdate(const std::optional<platform::Location>& location, std::string from, std::string when);
};

} // namespace vaylo
