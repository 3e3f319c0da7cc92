#pragma once

#include "VayloAnalytics/model/log/VayloLog.hpp"

#include <string>

namespace vaylo {

// A "MOTION_STATUS" record: the motion-activity authorisation's text
// (VayloLogDataMotionStatus).
class VayloLogMotionStatus final : public VayloLog {
public:
    explicit VayloLogMotionStatus(std::string motionStatus);
};

} // namespace vaylo
