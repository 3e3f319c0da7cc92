#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"
#include "platform/LocationService.hpp"

namespace vaylo {

// A "LOCATION_STATUS" record (VayloLogDataLocation): the location permission,
// with or without its accuracy authorisation (raw value: 0 full, 1 reduced),
// or the location services switch.
class VayloLogLocation final : public VayloLog {
public:
    explicit VayloLogLocation(platform::AuthorizationStatus status);
    VayloLogLocation(platform::AuthorizationStatus status, int accuracyStatus);
    explicit VayloLogLocation(bool isServiceEnabled);
    // A raw integer is neither a status nor a switch.
    explicit VayloLogLocation(int) = delete;
};

} // namespace vaylo
