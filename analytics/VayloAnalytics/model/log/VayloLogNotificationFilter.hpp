#pragma once

#include "OrvaneActions/model/PlaceInformation.hpp"
#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <memory>
#include <string>

namespace vaylo {

// The record of a notification filter's decision, of the kind the caller
// chooses (VayloLogDataNotificationFilter::create).
class VayloLogNotificationFilter final : public VayloLog {
public:
    // `placeInformation`: null when no content is concerned.
    VayloLogNotificationFilter(LogSubType subType, std::string strategyName, bool whenCreating,
                               const std::shared_ptr<orvane::PlaceInformation>& placeInformation);
};

} // namespace vaylo
