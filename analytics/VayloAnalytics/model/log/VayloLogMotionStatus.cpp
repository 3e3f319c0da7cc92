/*
 * Builds a motion-status record: the authorisation text moved into its payload inside an
 * app-mobile envelope.
 */
#include "VayloAnalytics/model/log/VayloLogMotionStatus.hpp"

#include "VayloAnalytics/model/log/VayloLogDataMotionStatus.hpp"

#include <memory>
#include <utility>

namespace vaylo {

VayloLogMotionStatus::VayloLogMotionStatus(std::string motionStatus)
    : VayloLog(LogType::appMobile, std::make_shared<VayloLogDataMotionStatus>(std::move(motionStatus))) {}

} // namespace vaylo
