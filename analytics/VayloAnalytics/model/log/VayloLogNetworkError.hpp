#pragma once

#include "OrvaneCommon/Place.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vaylo {

// A "NETWORK_ERROR" record (VayloLogDataNetworkError): the places' JSON forms
// are taken here, at construction.
class VayloLogNetworkError final : public VayloLog {
public:
    VayloLogNetworkError(std::string source, std::int64_t errorCode, std::string errorDesc,
                         const std::vector<orvane::PlacePtr>& places, std::string errorInfo, double requestTime);
};

} // namespace vaylo
