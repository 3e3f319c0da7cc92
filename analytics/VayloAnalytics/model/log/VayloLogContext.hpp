#pragma once

#include "OrvaneCommon/LocationWithContext.hpp"
#include "OrvaneCommon/Place.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <optional>
#include <string>
#include <vector>

namespace vaylo {

// A "CONTEXT" record (VayloLogDataContext): the device's last location, where
// it came from, and the places nearby.
class VayloLogContext final : public VayloLog {
public:
    VayloLogContext(std::optional<orvane::LocationWithContext> location, std::optional<std::string> locationFrom,
                    const std::optional<std::vector<orvane::PlacePtr>>& nearByPlaces);
};

} // namespace vaylo
